/*
 * Reads the fungus life-cycle and inoculum values into plain structs and stores them back after
 * checking. firstRefusal walks a list of field/value pairs in dialog order and returns the first
 * message from the parameter table's rule. The store functions assign only after that list passes,
 * so a refusal leaves the life cycle as it was.
 */
#include "model/fungus_store.h"

#include <string_view>

#include "model/checks.h"
#include "model/parameters.h"
#include "model/scenario.h"

namespace sporavel {

const char* const kNotLegalValue = " You have entered a string which cannot be converted to a legal value.";

namespace {

// A value and the row of the parameter table that names it and gives its rule.
struct Checked {
    // Must name a row of the parameter table, because firstRefusal dereferences parameterRow's
    // result unchecked.
    std::string_view field;
    double value;
};

// A template on the array length, so each store can pass its own fixed list without a container.
template <std::size_t N>
FungusRefusal firstRefusal(const Checked (&values)[N]) {
    for (const Checked& c : values) {
        std::string message = checkValue(c.field, parameterTitle(*parameterRow(c.field)), c.value);
        // The field is returned with the message so the dialog can point at the value it refuses.
        if (!message.empty()) return {std::move(message), std::string(c.field)};
    }
    return {};
}

}  // namespace

LifeCycleValues lifeCycleValues(const Scenario& s) {
    const auto& lc = s.lifeCycle;
    return {lc.infectionEfficiency,
            lc.latentPeriod,
            lc.infectiousPeriod,
            lc.sporulationRate,
            lc.sporeDeposition,
            lc.lesionLimit,
            lc.overwinteringFactor,
            lc.spores.dailySurvival,
            lc.latentLesions.dailySurvival,
            lc.sporulatingLesions.dailySurvival};
}

FungusRefusal storeLifeCycle(Scenario& s, const LifeCycleValues& v) {
    const Checked values[] = {
        {"infectionEfficiency", v.infectionEfficiency},
        {"latentPeriod", v.latentPeriod},
        {"infectiousPeriod", v.infectiousPeriod},
        {"sporulationRate", v.sporulationRate},
        {"sporeDeposition", v.sporeDeposition},
        {"lesionLimit", v.lesionLimit},
        {"overwinteringFactor", v.overwinteringFactor},
        {"sporesSurvival", v.sporesSurvival},
        {"latentLesionsSurvival", v.latentLesionsSurvival},
        {"sporulatingLesionsSurvival", v.sporulatingLesionsSurvival},
    };
    // A refusal converts to true when its message is not empty.
    if (FungusRefusal refusal = firstRefusal(values)) return refusal;
    auto& lc = s.lifeCycle;
    lc.infectionEfficiency = v.infectionEfficiency;
    lc.latentPeriod = v.latentPeriod;
    lc.infectiousPeriod = v.infectiousPeriod;
    lc.sporulationRate = v.sporulationRate;
    lc.sporeDeposition = v.sporeDeposition;
    lc.lesionLimit = v.lesionLimit;
    lc.overwinteringFactor = v.overwinteringFactor;
    // The three survival values go to the dailySurvival of the spore, latent-lesion and
    // sporulating-lesion compartments.
    lc.spores.dailySurvival = v.sporesSurvival;
    lc.latentLesions.dailySurvival = v.latentLesionsSurvival;
    lc.sporulatingLesions.dailySurvival = v.sporulatingLesionsSurvival;
    return {};
}

InoculumValues inoculumValues(const Scenario& s) {
    const auto& lc = s.lifeCycle;
    return {lc.initialInoculum, lc.inoculumReleaseDays, lc.immigrantSporesPerDay};
}

FungusRefusal storeInoculum(Scenario& s, const InoculumValues& v) {
    // This exact-zero test runs before the table checks and names no field. An inoculum of 0 or 0
    // release days never reaches the table's rules.
    if (v.initialInoculum == 0.0 || v.releaseDays == 0) return {kNotLegalValue, {}, true};
    const Checked values[] = {
        {"initialInoculum", v.initialInoculum},
        {"inoculumReleaseDays", static_cast<double>(v.releaseDays)},
        {"immigrantSporesPerDay", v.immigrantSporesPerDay},
    };
    if (FungusRefusal refusal = firstRefusal(values)) return refusal;
    auto& lc = s.lifeCycle;
    lc.initialInoculum = v.initialInoculum;
    // Narrowed to the record's 16-bit field only after the checks have accepted the value.
    lc.inoculumReleaseDays = static_cast<std::int16_t>(v.releaseDays);
    lc.immigrantSporesPerDay = v.immigrantSporesPerDay;
    return {};
}

}  // namespace sporavel
