/*
 * Moves fungicides 1..kRealFungicides between the scenario's records and the dialogs' working
 * copies. The copy functions read the records, with names converted to UTF-8. Each store function
 * works in two passes. The first pass checks every fungicide in order and returns the first
 * refusal. The second pass writes, so a refused copy leaves every record as it was.
 * kCharacteristicsValues lets the check loop walk the twelve edited values by field name and
 * member pointer.
 */
#include "model/fungicide_store.h"

#include <algorithm>

#include "model/checks.h"
#include "model/codepage.h"
#include "model/parameters.h"
#include "model/scenario.h"
#include "model/user_interface.h"

namespace sporavel {

// Each field string must name a row of the parameter table, because storeCharacteristics
// dereferences parameterRow's result unchecked. spareParameter and defaultDose are absent and so
// are never stored from a copy.
const std::array<CharacteristicsValue, 12> kCharacteristicsValues = {{
    {"cost", &FungicideCharacteristics::cost},
    {"depositFactor", &FungicideCharacteristics::depositFactor},
    {"weatheringRate", &FungicideCharacteristics::weatheringRate},
    {"ed50SporeMortality", &FungicideCharacteristics::ed50SporeMortality},
    {"doseResponseSlope", &FungicideCharacteristics::doseResponseSlope},
    {"ed50LesionDevelopment", &FungicideCharacteristics::ed50LesionDevelopment},
    {"ed50Sporulation", &FungicideCharacteristics::ed50Sporulation},
    {"mutationRate", &FungicideCharacteristics::mutationRate},
    {"resistanceLevel", &FungicideCharacteristics::resistanceLevel},
    {"fitnessSporeSurvival", &FungicideCharacteristics::fitnessSporeSurvival},
    {"fitnessLesionDevelopment", &FungicideCharacteristics::fitnessLesionDevelopment},
    {"fitnessSporulation", &FungicideCharacteristics::fitnessSporulation},
}};

// Returns at most kNameSize-1 UTF-8 characters, leaving the record's last byte for the terminator.
// For example, "Café" is 5 bytes (C, a, f, 0xC3, 0xA9) but counts as 4 characters.
std::string cutName(const std::string& name) {
    // Count characters, not bytes: a saved file keeps one byte for each.
    std::size_t n = 0;
    int characters = 0;
    while (n < name.size() && characters < kNameSize - 1) {
        // The first ++n steps over a lead byte. The inner loop then skips its continuation bytes
        // (10xxxxxx), so a multibyte character counts once and is never cut in half.
        ++n;
        while (n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) ++n;
        ++characters;
    }
    return name.substr(0, n);
}

CharacteristicsCopy characteristicsCopy(const Scenario& s) {
    CharacteristicsCopy copy;
    for (int f = 1; f <= kRealFungicides; ++f) {
        const FungicideRecord& r = s.fungicides[f];
        // Copy index f-1 holds fungicide f, because record 0 ("None") is never edited.
        FungicideCharacteristics& c = copy[f - 1];
        c.name = nameUtf8(r.name);
        c.cost = r.cost;
        c.depositFactor = r.depositFactor;
        c.weatheringRate = r.weatheringRate;
        c.ed50SporeMortality = r.ed50SporeMortality;
        c.doseResponseSlope = r.doseResponseSlope;
        c.ed50LesionDevelopment = r.ed50LesionDevelopment;
        c.ed50Sporulation = r.ed50Sporulation;
        c.mutationRate = r.mutationRate;
        c.resistanceLevel = r.resistanceLevel;
        c.fitnessSporeSurvival = r.fitnessSporeSurvival;
        c.fitnessLesionDevelopment = r.fitnessLesionDevelopment;
        c.fitnessSporulation = r.fitnessSporulation;
    }
    return copy;
}

ResistanceCopy resistanceCopy(const Scenario& s) {
    ResistanceCopy copy;
    for (int f = 1; f <= kRealFungicides; ++f) copy[f - 1] = s.fungicides[f].resistancePercent;
    return copy;
}

// The first loop only checks; nothing is written until every fungicide has passed.
StoreRefusal storeCharacteristics(Scenario& s, const CharacteristicsCopy& copy, UserInterface& tell) {
    for (int f = 1; f <= kRealFungicides; ++f) {
        const FungicideCharacteristics& c = copy[f - 1];
        const std::string name = cutName(c.name);
        // An empty unmappable means the text itself was not valid UTF-8. Otherwise it holds the
        // first character that Windows-1252 lacks.
        if (const Cp1252Result bytes = utf8ToCp1252(name); !bytes.ok()) {
            std::string message = "The Name of fungicide " + std::to_string(f);
            message += bytes.unmappable.empty()
                           ? " is not readable text."
                           : " holds \"" + bytes.unmappable +
                                 "\", a character that saved season files cannot keep. Names may use the "
                                 "letters of Western European languages.";
            return {f, "name", std::move(message)};
        }
        // Messages use the name as typed (after cutting), not the stored one, so the user sees the
        // fungicide they are editing.
        const std::string shown = fungicideShownName(name, f);
        for (const CharacteristicsValue& v : kCharacteristicsValues) {
            // checkValue returns an empty string for an accepted value.
            std::string message = checkValue(v.field, parameterTitle(*parameterRow(v.field), shown), c.*v.member);
            if (!message.empty()) return {f, v.field, std::move(message)};
        }
    }
    for (int f = 1; f <= kRealFungicides; ++f) {
        const FungicideCharacteristics& c = copy[f - 1];
        FungicideRecord& r = s.fungicides[f];
        // Dereferencing bytes is sound here, because the first loop proved this same cut name
        // converts.
        setName(r.name, *utf8ToCp1252(cutName(c.name)).bytes);
        r.cost = c.cost;
        r.depositFactor = c.depositFactor;
        r.weatheringRate = c.weatheringRate;
        r.ed50SporeMortality = c.ed50SporeMortality;
        r.doseResponseSlope = c.doseResponseSlope;
        r.ed50LesionDevelopment = c.ed50LesionDevelopment;
        r.ed50Sporulation = c.ed50Sporulation;
        r.mutationRate = c.mutationRate;
        r.resistanceLevel = c.resistanceLevel;
        r.fitnessSporeSurvival = c.fitnessSporeSurvival;
        r.fitnessLesionDevelopment = c.fitnessLesionDevelopment;
        r.fitnessSporulation = c.fitnessSporulation;
    }
    // The View menu is relabelled only after the records hold the new names.
    tell.refreshViewMenu();
    return {};
}

// Names are not edited here, so messages name each fungicide by its stored name.
StoreRefusal storeResistance(Scenario& s, const ResistanceCopy& percent) {
    const ParameterRow& row = *parameterRow("resistancePercent");
    for (int f = 1; f <= kRealFungicides; ++f) {
        std::string message = checkValue(row.name, parameterTitle(row, fungicideShownName(s, f)), percent[f - 1]);
        if (!message.empty()) return {f, "resistancePercent", std::move(message)};
    }
    for (int f = 1; f <= kRealFungicides; ++f) s.fungicides[f].resistancePercent = percent[f - 1];
    return {};
}

}  // namespace sporavel
