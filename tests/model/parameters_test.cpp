// The parameter table: every row's built-in value passes its rule, every
// value survives a saved season file, every name finds its row, titles follow
// one rule, and the season start's check refuses in the table's order.
#include "model/parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "model/checks.h"
#include "model/lists.h"
#include "model/schedule_edit.h"
#include "storage/season_file.h"
#include "support/test_support.h"

using namespace sporavel;
using sporavel::testing::DefaultScenarioTest;

namespace {

using K = ParameterKind;

// Tests get the built-in scenario `s` and the message `recorder` from DefaultScenarioTest.
class ParameterTable : public DefaultScenarioTest {};

// A valid value of `p` that no built-in value has: inside the rule, apart
// for each fungicide.
double distinctValue(const ParameterRef& p) {
    const ValueRule& r = p.row->rule;
    switch (p.row->kind) {
        case K::Select: return 24.0;  // fungicides 2 and 4
        case K::Subpops: return 16.0;
        // Intervals and doses get one value per fungicide number, so the four copies of a row
        // never coincide.
        case K::Interval: return 9.0 + p.fungicide;
        case K::Dose: return 0.75 + p.fungicide;
        // Sits 110 above the lower bound plus the fungicide number, capped at the upper bound.
        case K::Whole: return std::min(r.hi, r.lo + 110.0 + p.fungicide);
        case K::Real:
        case K::ProfilePoint: break;
    }
    // When both bounds are finite, the value lies a fraction of the way across the range. For
    // example, with a rule of 0 to 100 and fungicide 2: 100 × (0.3125 + 2/64) = 34.375.
    if (r.lo > -1e308 && r.hi < 1e308) return r.lo + (r.hi - r.lo) * (0.3125 + p.fungicide / 64.0);
    // With an open bound, the value is 2.5 plus the fungicide number above the lower bound, or
    // above 0 if the lower bound is negative.
    return std::max(r.lo, 0.0) + 2.5 + p.fungicide;
}

}  // namespace

TEST_F(ParameterTable, EveryBuiltInValuePassesItsRule) {
    EXPECT_EQ(checkScenario(s), "");
    for (const ParameterRef& p : listedParameters(false)) {
        SCOPED_TRACE(p.name());
        const auto value = parameterValue(s, p);
        switch (p.row->kind) {
            case K::ProfilePoint:
                // A profile point has no single value, so each anchor's susceptibility is checked
                // against the row's rule instead.
                EXPECT_FALSE(value);
                ASSERT_FALSE(s.anchors.empty());
                for (const AnchorRecord& a : s.anchors) EXPECT_EQ(checkValue(p.row->name, "", a.susceptibility), "");
                break;
            case K::Select:
                ASSERT_TRUE(value);
                // The select rule applies to one fungicide number, so each selected fungicide is
                // checked on its own.
                EXPECT_EQ(checkValue(p.row->name, "", s.selectedFungicides[0]), "");
                EXPECT_EQ(checkValue(p.row->name, "", s.selectedFungicides[1]), "");
                break;
            default:
                ASSERT_TRUE(value);  // every fungicide has a schedule of several sprays
                EXPECT_EQ(checkValue(p.row->name, p.name(), *value), "");
                // Rows with a whole-number rule must hold integral built-in values.
                if (p.row->rule.whole) {
                    EXPECT_EQ(*value, std::floor(*value));
                }
        }
    }
}

TEST_F(ParameterTable, EveryValueSurvivesASavedSeasonFile) {
    // Every value at once, set through the table, in the listed order (the
    // season's length before the intervals that fill it).
    Document madeDoc(s);
    Scenario& made = madeDoc.scenario;
    for (const ParameterRef& p : listedParameters(false)) {
        SCOPED_TRACE(p.name());
        if (p.row->kind == K::ProfilePoint) continue;
        const double v = distinctValue(p);
        // The select row is checked on a single fungicide number, as in the test above, rather
        // than on `v`.
        EXPECT_EQ(checkValue(p.row->name, p.name(), p.row->kind == K::Select ? 4.0 : v), "");
        // A value equal to the built-in one would let the round trip pass even if the value were
        // never saved.
        EXPECT_NE(parameterValue(s, p), v) << "not a distinct value";
        setParameterValue(made, p, v);
        EXPECT_EQ(parameterValue(made, p), v);
    }
    // Anchors are set directly because profile points were skipped above.
    for (AnchorRecord& a : made.anchors) a.susceptibility = 37.5;

    char dir[] = "/tmp/sporavel-parameters-XXXXXX";
    // mkdtemp replaces the Xs in `dir` in place with a new, unique directory.
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/ALL.SSN";
    ASSERT_TRUE(storage::saveSeason(madeDoc, path));
    // Loading starts from the built-in values, so any value not read back fails the comparison
    // below.
    Document loadedDoc(builtInScenario());
    const Scenario& loaded = loadedDoc.scenario;
    loadedDoc.ui = &recorder;
    ASSERT_TRUE(storage::loadSeason(loadedDoc, path, path));
    // The files can go now, since the loaded values are held in memory.
    std::filesystem::remove_all(dir);
    for (const ParameterRef& p : listedParameters(false)) {
        if (p.row->kind != K::ProfilePoint) {
            EXPECT_EQ(parameterValue(loaded, p), distinctValue(p)) << p.name();
        }
    }
    ASSERT_EQ(loaded.anchors.size(), made.anchors.size());
    for (const AnchorRecord& a : loaded.anchors) EXPECT_EQ(a.susceptibility, 37.5);
    // Any message recorded while loading counts as a failure.
    for (const auto& m : recorder.messages) ADD_FAILURE() << m.text;
}

TEST(ParameterNames, EveryNameFindsItsRowAndNoOtherNameDoes) {
    std::set<std::string> names;
    std::size_t perFungicide = 0;
    for (const ParameterRow& row : parameterRows()) {
        // The lookup must return the table's own row, compared by address.
        EXPECT_EQ(parameterRow(row.name), &row);
        EXPECT_FALSE(row.label.empty() || row.meaning.empty()) << row.name;
        // A `real` or `whole` pointer is set exactly for rows of the matching kind.
        EXPECT_EQ(row.real != nullptr, row.kind == K::Real) << row.name;
        EXPECT_EQ(row.whole != nullptr, row.kind == K::Whole) << row.name;
        if (row.perFungicide()) ++perFungicide;
    }
    const auto listed = listedParameters(false);
    // Each per-fungicide row is listed four times instead of once, hence three extra entries per
    // such row.
    EXPECT_EQ(listed.size(), parameterRows().size() + 3 * perFungicide);
    for (const ParameterRef& p : listed) {
        // `insert` returns false in `.second` on a repeated name.
        EXPECT_TRUE(names.insert(p.name()).second) << p.name();
        const auto found = parameterByName(p.name());
        ASSERT_TRUE(found) << p.name();
        EXPECT_EQ(found->row, p.row);
        EXPECT_EQ(found->fungicide, p.fungicide);
        EXPECT_EQ(p.fungicide != 0, p.row->perFungicide());
    }
    // Refused names: a missing or out-of-range fungicide suffix, the wrong case, a suffix on a row
    // that has none, and the empty name.
    for (const char* name : {"cost", "cost0", "cost5", "Cost1", "dose", "latentPeriod1", "", "select1", "none"})
        EXPECT_FALSE(parameterByName(name)) << name;

    // The listed order: --help's, with each dose beside its interval.
    const auto swept = listedParameters(true);
    ASSERT_GE(swept.size(), 10u);
    EXPECT_EQ(swept.front().name(), "initialInoculum");
    EXPECT_EQ(swept[swept.size() - 2].name(), "select");
    EXPECT_EQ(swept.back().name(), "subpops");
    for (std::size_t i = 0; i + 1 < swept.size(); ++i)
        if (swept[i].row->kind == K::Dose) {
            // Each dose must be followed directly by the interval of the same fungicide.
            EXPECT_EQ(swept[i + 1].name(), "interval" + std::to_string(swept[i].fungicide));
        }
}

TEST_F(ParameterTable, TitlesFollowOneRule) {
    // A name of only spaces counts as blank.
    setName(s.fungicides[2].name, "   ");
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"latentPeriod", "Latent Period"},
        {"sporesSurvival", "Daily Survival Rate of Spores"},
        {"cost3", "Fungicide Cost of Benzimidazole"},
        {"fitnessSporeSurvival3", "Spore Survival of Benzimidazole"},
        {"resistancePercent3", "Resistance to Benzimidazole"},
        {"dose3", "Dose of Benzimidazole"},
        {"cost2", "Fungicide Cost of Fungicide 2"},  // a blank name
        {"resistancePercent2", "Resistance to Fungicide 2"},
    };
    // Per-fungicide titles add "of" and the fungicide's name, except resistance, which reads
    // "Resistance to". A blank name falls back to "Fungicide" and its number.
    for (const auto& c : cases) EXPECT_EQ(parameterTitle(s, *parameterByName(c.name)), c.title);
    // The dose messages name a fungicide by the same rule.
    EXPECT_EQ(checkApplicationRows(s, {{{2, true, -1.0}, {}}}), "The dose of Fungicide 2 must lie between 0 and 1e6.");
    ScheduleTables tables = scheduleTables(s);
    // The table at index 1 holds fungicide 2's schedule, and its row 0 is reported as row 1. A
    // dose of 2e6 is above the 1e6 limit.
    tables[1][0] = {10, 2e6};
    EXPECT_EQ(checkScheduleTables(s, tables).message,
              "The dose in row 1 of the Fungicide 2 schedule must lie between 0 and 1e6.");
}

// The first refusal is the one the user sees: the table's order decides it.
TEST_F(ParameterTable, TheSeasonStartRefusesTheFirstBadValueInTableOrder) {
    const struct {
        const char* first;
        const char* second;
        const char* message;
    } cases[] = {
        {"initialInoculum", "latentPeriod", "Latent Period must lie between 0.01 and 1e6."},
        {"maximumCropLoss", "damageConstant", "Damage Constant must be greater than 0 and at most 1e15."},
        {"cost1", "fixedCosts", "Fixed Costs must lie between 0 and 1e12."},
        {"mutationRate2", "cost3", "Mutation Rate of Dicarboximide must lie between 0 and 100."},
        {"resistancePercent1", "weatheringRate1", "Weathering Rate of Dithiocarbamate must lie between 0 and 10."},
    };
    for (const auto& c : cases) {
        Scenario bad = s;
        // Both values are set to 1e300. The message names whichever one the check reaches first
        // and refuses, not the first in the pair. For example, cost1 and fixedCosts are both
        // limited to 1e12, yet fixedCosts is reported, so it comes earlier in the table.
        for (const char* name : {c.first, c.second}) setParameterValue(bad, *parameterByName(name), 1e300);
        EXPECT_EQ(checkScenario(bad), c.message);
    }
    // A blank name is shown by the fungicide's number.
    setName(s.fungicides[2].name, "");
    s.fungicides[2].cost = -1.0;
    EXPECT_EQ(checkScenario(s), "Fungicide Cost of Fungicide 2 must lie between 0 and 1e12.");
    // The cost is restored so the schedule's dose becomes the first refusal.
    s.fungicides[2].cost = 1.0;
    s.fungicides[2].schedule[kScheduleEntries - 1].dose = -1.0;
    // The last schedule entry is reported as row 20.
    EXPECT_EQ(checkScenario(s), "The dose in row 20 of the Fungicide 2 schedule must lie between 0 and 1e6.");
}
