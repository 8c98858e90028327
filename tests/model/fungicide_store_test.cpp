// Storing the fungicide characteristics and resistance working copies: every
// value checked first, nothing written on a refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "model/fungicide_store.h"
#include "support/test_support.h"

using namespace sporavel;
using sporavel::testing::DefaultScenarioTest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares the raw bytes of every fungicide record, record 0 included, so a refusal that changed
// any field of any record is caught.
bool sameFungicides(const Scenario& a, const Scenario& b) {
    for (int f = 0; f < kFungicideRecords; ++f)
        if (std::memcmp(&a.fungicides[f], &b.fungicides[f], sizeof(FungicideRecord)) != 0) return false;
    return true;
}

// Finds a double of the copy by its field name through the member pointers of
// kCharacteristicsValues. f is the fungicide's number, 1 to 4, and copy[f - 1] holds it because
// the copy leaves out record 0. An unknown name fails the test and returns a static dummy, so the
// caller's assignment still has a target.
double& member(CharacteristicsCopy& copy, int f, const char* field) {
    for (const auto& v : kCharacteristicsValues)
        if (std::strcmp(v.field, field) == 0) return copy[f - 1].*v.member;
    ADD_FAILURE() << "no value " << field;
    static double none;
    return none;
}

using FungicideStore = DefaultScenarioTest;

}  // namespace

// Entry i of the copy is fungicide i + 1: copy[0] renames record 1, and copy[3] renames record 4,
// whose 29-character name is cut to its first 20 characters. Record 0 keeps None, and the one
// recorded event is the view menu relabelled with the new names.
TEST_F(FungicideStore, WritesEveryFungicideAndRelabelsTheViewMenu) {
    CharacteristicsCopy copy = characteristicsCopy(s);
    EXPECT_EQ(copy[2].name, "Benzimidazole");
    EXPECT_EQ(copy[1].mutationRate, 0.0001);
    copy[0].name = "Mancozeb            ";  // padded as the dialog shows it
    copy[3].name = "Tebuconazole with a long name";
    copy[1].cost = 12.5;
    copy[1].mutationRate = 100.0;  // the ends of the range are allowed
    copy[2].mutationRate = 0.0;
    copy[3].fitnessSporulation = 10.0;  // the ends of the ranges are allowed
    copy[3].ed50Sporulation = 1e-300;
    const StoreRefusal refusal = storeCharacteristics(s, copy, ui(doc));
    EXPECT_FALSE(refusal.refused()) << refusal.message;
    EXPECT_EQ(nameString(s.fungicides[1].name), "Mancozeb            ");
    EXPECT_EQ(nameString(s.fungicides[4].name), "Tebuconazole with a ");
    EXPECT_EQ(s.fungicides[2].cost, 12.5);
    EXPECT_EQ(s.fungicides[2].mutationRate, 100.0);
    EXPECT_EQ(s.fungicides[3].mutationRate, 0.0);
    EXPECT_EQ(s.fungicides[4].fitnessSporulation, 10.0);
    EXPECT_EQ(s.fungicides[4].ed50Sporulation, 1e-300);
    EXPECT_EQ(nameString(s.fungicides[0].name), "None");
    EXPECT_EQ(recorder.events, std::vector<std::string>{"view menu"});
}

// cutName counts UTF-8 characters. 19 letters plus the two-byte e acute make 20 characters and
// stay whole; 18 letters, e acute and xyz make 22, and yz are dropped.
TEST_F(FungicideStore, NamesAreCutToTwentyCharacters) {
    // Characters, not bytes: a saved file keeps one byte for each.
    EXPECT_EQ(cutName(std::string(19, 'a') + "\xC3\xA9"), std::string(19, 'a') + "\xC3\xA9");
    EXPECT_EQ(cutName(std::string(18, 'a') + "\xC3\xA9xyz"), std::string(18, 'a') + "\xC3\xA9x");
    EXPECT_EQ(cutName(""), "");
}

TEST_F(FungicideStore, NamesAreKeptInTheSavedFilesCodePage) {
    CharacteristicsCopy copy = characteristicsCopy(s);
    // Twenty characters with an umlaut: kept whole, one byte for the "ü".
    copy[0].name = "Kupfer Gr\xC3\xBCn Spezial!";
    copy[1].name = "Caf\xC3\xA9 \xE2\x82\xAC  ";  // "Café €" and blanks: the euro sign is in the code page
    EXPECT_FALSE(storeCharacteristics(s, copy, ui(doc)).refused());
    // nameString shows one code-page byte for each non-ASCII character. nameUtf8 turns the name
    // back into UTF-8 with its blanks, and displayName also drops the trailing blanks.
    EXPECT_EQ(nameString(s.fungicides[1].name), "Kupfer Gr\xFCn Spezial!");
    EXPECT_EQ(nameString(s.fungicides[2].name), "Caf\xE9 \x80  ");
    EXPECT_EQ(nameUtf8(s.fungicides[2].name), "Caf\xC3\xA9 \xE2\x82\xAC  ");
    EXPECT_EQ(displayName(s.fungicides[2].name), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(characteristicsCopy(s)[0].name, "Kupfer Gr\xC3\xBCn Spezial!");

    // A character outside the code page is refused, naming the field, and nothing is stored.
    const Scenario before = s;
    // This change to fungicide 2 is valid but sits in the same copy, so it must not be stored
    // either when the copy is refused.
    copy[1].cost = 99.0;
    copy[2].name = "Mied\xC5\xBA \xC5\x82";  // "Miedź ł"
    const StoreRefusal refusal = storeCharacteristics(s, copy, ui(doc));
    ASSERT_TRUE(refusal.refused());
    // refusal.fungicide is the fungicide's number, so copy[2] is reported as 3; the message quotes
    // the first character outside the code page.
    EXPECT_EQ(refusal.fungicide, 3);
    EXPECT_EQ(refusal.field, "name");
    EXPECT_NE(refusal.message.find("Name of fungicide 3"), std::string::npos) << refusal.message;
    EXPECT_NE(refusal.message.find("\"\xC5\xBA\""), std::string::npos) << refusal.message;
    EXPECT_TRUE(sameFungicides(s, before));
}

TEST_F(FungicideStore, MessagesShowNamesWithoutTheirPadding) {
    setName(s.fungicides[2].name, "Iprodione   ");
    ResistanceCopy percent = resistanceCopy(s);
    // Entry 1 of the resistance copy is fungicide 2, the one just renamed; the message shows its
    // name without the trailing blanks.
    percent[1] = 101.0;
    const StoreRefusal refusal = storeResistance(s, percent);
    ASSERT_TRUE(refusal.refused());
    EXPECT_NE(refusal.message.find("Resistance to Iprodione must"), std::string::npos) << refusal.message;
}

TEST_F(FungicideStore, RefusesValuesTheModelCannotRunWith) {
    struct Case {
        int fungicide;
        const char* field;
        double value;
        const char* message;
    } cases[] = {
        {1, "ed50SporeMortality", 0.0, "ED50 Spore Mortality of Dithiocarbamate must be greater than 0."},
        {2, "ed50LesionDevelopment", -0.0, "ED50 Inhib. of Les. Devel. of Dicarboximide must be greater than 0."},
        {3, "ed50Sporulation", -1.0, "ED50 Inhib. of Sporulation of Benzimidazole must be greater than 0."},
        {4, "resistanceLevel", kNaN, "Resistance Level of Sterol-inhibitor must be a finite number."},
        {4, "resistanceLevel", 0.0, "Resistance Level of Sterol-inhibitor must be greater than 0."},
        {1, "mutationRate", -0.0001, "Mutation Rate of Dithiocarbamate must lie between 0 and 100."},
        {2, "mutationRate", 100.01, "Mutation Rate of Dicarboximide must lie between 0 and 100."},
        {3, "cost", kInf, "Fungicide Cost of Benzimidazole must be a finite number."},
        {4, "fitnessSporulation", -kInf, "Sporulation of Sterol-inhibitor must be a finite number."},
        {2, "depositFactor", kNaN, "Dose -> Deposit Factor of Dicarboximide must be a finite number."},
    };
    const Scenario before = s;
    // For a single value, NaN or an infinity gets the finite-number message before any range test,
    // and -0.0 counts as not greater than 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " of " + std::to_string(c.fungicide));
        CharacteristicsCopy copy = characteristicsCopy(s);
        // c.fungicide % 4 always picks another fungicide's entry: 1 goes to entry 1 (fungicide 2),
        // and 4 goes to entry 0 (fungicide 1). So each case also proves that a refused copy does
        // not store a rename made elsewhere in it.
        copy[c.fungicide % 4].name = "Renamed";  // another fungicide, renamed
        member(copy, c.fungicide, c.field) = c.value;
        const StoreRefusal refusal = storeCharacteristics(s, copy, ui(doc));
        EXPECT_TRUE(refusal.refused());
        EXPECT_EQ(refusal.fungicide, c.fungicide);
        EXPECT_EQ(refusal.field, c.field);
        EXPECT_EQ(refusal.message, c.message);
        EXPECT_TRUE(sameFungicides(s, before));
    }
    // No refusal relabels the view menu.
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(FungicideStore, TheFirstRefusalIsReportedNamedAsTyped) {
    CharacteristicsCopy copy = characteristicsCopy(s);
    copy[2].name = "Strobilurin         ";
    member(copy, 3, "mutationRate") = 200;
    member(copy, 3, "ed50SporeMortality") = 0;  // before the mutation rate on screen
    member(copy, 4, "ed50SporeMortality") = 0;
    // Fungicide 3 is reported, not 4. It is named as typed in the copy, with its blanks dropped,
    // not by the stored Benzimidazole.
    StoreRefusal refusal = storeCharacteristics(s, copy, ui(doc));
    EXPECT_EQ(refusal.fungicide, 3);
    EXPECT_EQ(refusal.message, "ED50 Spore Mortality of Strobilurin must be greater than 0.");
    // A blank name is named by the fungicide's number.
    copy = characteristicsCopy(s);
    copy[1].name = "   ";
    member(copy, 2, "resistanceLevel") = -5;
    refusal = storeCharacteristics(s, copy, ui(doc));
    // A name of only blanks falls back to Fungicide and the number.
    EXPECT_EQ(refusal.message, "Resistance Level of Fungicide 2 must be greater than 0.");
}

TEST_F(FungicideStore, ResistancePercentagesLieIn0To100) {
    const ResistanceCopy good = {0.0, 100.0, 12.5, 0.00001};
    EXPECT_FALSE(storeResistance(s, good).refused());
    EXPECT_EQ(resistanceCopy(s), good);

    // Each set has one bad value, and the message names the fungicide of that entry. An infinity
    // gets the finite-number message even when negative, and every refusal leaves the good values
    // stored.
    const ResistanceCopy bad[] = {{-1, 0, 0, 0}, {0, 100.5, 0, 0}, {0, 0, kNaN, 0}, {0, 0, 0, kInf}, {0, -kInf, 0, 0}};
    const char* messages[] = {"Resistance to Dithiocarbamate must lie between 0 and 100.",
                              "Resistance to Dicarboximide must lie between 0 and 100.",
                              "Resistance to Benzimidazole must be a finite number.",
                              "Resistance to Sterol-inhibitor must be a finite number.",
                              "Resistance to Dicarboximide must be a finite number."};
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        const StoreRefusal refusal = storeResistance(s, bad[i]);
        EXPECT_EQ(refusal.message, messages[i]);
        EXPECT_EQ(refusal.field, "resistancePercent");
        EXPECT_EQ(resistanceCopy(s), good);
    }
}
