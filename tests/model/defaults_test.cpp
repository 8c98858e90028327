/*
 * Checks the scenario that builtInScenario builds, field by field, and then two rules of the
 * helpers around it. applyDefaults sets the defaults without touching the life cycle compartments
 * or the damage values an earlier season left. selectFungicides never leaves the same fungicide in
 * both slots.
 */
#include <gtest/gtest.h>

#include "model/defaults.h"
#include "model/scenario.h"

using namespace sporavel;

TEST(Defaults, BuiltInScenario) {
    Scenario s = builtInScenario();
    EXPECT_EQ(s.seasonLength, 140);
    EXPECT_EQ(s.startMonth, 5);
    EXPECT_EQ(s.startDay, 1);
    EXPECT_EQ(s.selectedFungicides[0], 0);
    EXPECT_EQ(s.selectedFungicides[1], 0);
    EXPECT_EQ(nameString(s.fungicides[0].name), "None");
    EXPECT_EQ(nameString(s.fungicides[4].name), "Sterol-inhibitor");
    EXPECT_EQ(s.fungicides[2].resistanceLevel, 100.0);
    EXPECT_EQ(s.fungicides[4].fitnessSporulation, 0.95);
    EXPECT_EQ(s.fungicides[3].resistancePercentYesterday, 0.0001);
    EXPECT_EQ(s.lifeCycle.lesionLimit, 15000000.0);
    EXPECT_EQ(s.curveColours[9].red, 255);
    EXPECT_EQ(s.curveVisible[7], 1);

    // Dithiocarbamate every 7 days from day 1 to 99, the others every 14 days.
    const auto& dithio = s.fungicides[1].schedule;
    // Empty entries (day 0) sort to the front: 15 sprays on days 1, 8, ..., 99 fill entries 5 to
    // 19, so entry 4 is the last empty one.
    EXPECT_EQ(dithio[4].day, 0);
    EXPECT_EQ(dithio[5].day, 1);
    EXPECT_EQ(dithio[19].day, 99);
    EXPECT_EQ(dithio[19].dose, 3.0);
    const auto& sterol = s.fungicides[4].schedule;
    // Every 14 days from day 1 gives 8 sprays (1, 15, ..., 99), in entries 12 to 19.
    EXPECT_EQ(sterol[11].day, 0);
    EXPECT_EQ(sterol[12].day, 1);
    EXPECT_EQ(sterol[13].day, 15);
    EXPECT_EQ(sterol[19].day, 99);
    EXPECT_EQ(sterol[19].dose, 0.25);

    ASSERT_EQ(s.anchors.size(), 2u);
    EXPECT_EQ(s.anchors.front().day, 0);
    EXPECT_EQ(s.anchors.back().day, 140);
    EXPECT_EQ(s.anchors.back().susceptibility, 100.0);
    // 3000 and 100 are the chart places of day 140 (20 * 140 + 200) and of 100 percent
    // susceptibility, the top of the chart.
    EXPECT_EQ(s.anchors.back().x, 3000);
    EXPECT_EQ(s.anchors.back().y, 100);
    ASSERT_EQ(s.summaries.size(), 1u);
    EXPECT_EQ(s.summaries.front().year, 0);
}

TEST(Defaults, LeaveTheStateOfAnEarlierSeasonInPlace) {
    Scenario s;
    s.lifeCycle.spores.rows[3].amount = 42.0;
    s.damage.lossFraction = 0.5;
    applyDefaults(s);
    EXPECT_EQ(s.lifeCycle.spores.rows[3].amount, 42.0);
    EXPECT_EQ(s.damage.lossFraction, 0.5);
}

TEST(Defaults, SelectionRuleMakesAnEqualSecondEntryNone) {
    Scenario s;
    selectFungicides(s, 3, 3);
    EXPECT_EQ(s.selectedFungicides[0], 3);
    EXPECT_EQ(s.selectedFungicides[1], 0);
    selectFungicides(s, 0, 2);
    EXPECT_EQ(s.selectedFungicides[0], 0);
    EXPECT_EQ(s.selectedFungicides[1], 2);
}
