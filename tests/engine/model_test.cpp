// The daily epidemic and resistance model.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

using namespace sporavel;
using namespace sporavel::testing;

namespace {

class DailyModel : public DefaultScenarioTest {
protected:
    // Sets the season up and simulates days 0 .. days-1.
    void simulate(int days) {
        runContinue(doc);
        ASSERT_EQ(s.seasonInProgress, 1);
        s.targetDay = static_cast<std::int16_t>(days);
        runSeasonStep(doc);
    }
    double sporesTotal() const { return s.lifeCycle.spores.total; }
};

}  // namespace

TEST_F(DailyModel, InitialInoculumEntersOnTheFirstReleaseDaysOnly) {
    // Spores that neither infect nor die show exactly what the inoculum adds.
    s.lifeCycle.infectionEfficiency = 0.0;
    s.lifeCycle.spores.dailySurvival = 1.0;
    s.fungicides[2].fitnessSporeSurvival = 1.0;
    selectFungicides(s, 3, 2);
    setSchedule(s, 3, {});
    setSchedule(s, 2, {});
    simulate(34);
    const double before = sporesTotal();
    s.targetDay = 35;
    runSeasonStep(doc);  // day 34, the last release day
    EXPECT_GT(sporesTotal(), before);
    EXPECT_NEAR(sporesTotal(), s.lifeCycle.initialInoculum * s.lifeCycle.sporeDeposition, 1e-12);
    const double afterRelease = sporesTotal();
    s.targetDay = 36;
    runSeasonStep(doc);  // day 35: nothing more enters
    EXPECT_EQ(sporesTotal(), afterRelease);
    // Divided among the subpopulations by resistant and sensitive fractions.
    const double p3 = 0.0001 / 100, p2 = 0.0001 / 100;
    EXPECT_NEAR(s.lifeCycle.spores.rows[3].amount / afterRelease, p3 * p2, 1e-18);
    EXPECT_NEAR(s.lifeCycle.spores.rows[0].amount / afterRelease, (1 - p3) * (1 - p2), 1e-12);
}

TEST_F(DailyModel, NoInoculumLeavesEverythingAtZeroAndResistanceAtTheMutationRate) {
    s.lifeCycle.initialInoculum = 0.0;
    s.lifeCycle.immigrantSporesPerDay = 0.0;
    selectFungicides(s, 3, 4);
    s.fungicides[3].resistancePercent = 12.0;
    setSchedule(s, 3, {});
    setSchedule(s, 4, {});
    simulate(1);
    EXPECT_EQ(s.fungicides[3].resistancePercent, s.fungicides[3].mutationRate);
    EXPECT_EQ(s.fungicides[4].resistancePercent, s.fungicides[4].mutationRate);
    s.targetDay = s.seasonLength;
    runSeasonStep(doc);
    EXPECT_EQ(s.totalLesions, 0.0);
    EXPECT_EQ(s.damage.lossPercent, 0.0);
    EXPECT_EQ(s.dayRecords[140].resistance[2], 0.0001);
}

TEST_F(DailyModel, DoseResponseIsOneHalfAtTheED50) {
    // One deposit that weathers to exactly the ED50 in the first step is not
    // practical; instead check the curve through a residue set by hand.
    selectFungicides(s, 2, 0);
    setSchedule(s, 2, {{1, 1.0}});
    auto& f = s.fungicides[2];
    f.weatheringRate = 0.0;
    f.depositFactor = f.ed50SporeMortality;  // dose 1 deposits exactly the ED50
    simulate(2);
    EXPECT_EQ(f.residue, f.ed50SporeMortality);
    EXPECT_NEAR(f.sporeSurvivalSensitive, 0.5, 1e-5);
    EXPECT_EQ(f.lesionInhibitionSensitive, 0.5);
    EXPECT_EQ(f.sporulationInhibitionSensitive, 0.5);
    EXPECT_NEAR(f.lesionInhibitionResistant, 1.0 / 101.0, 1e-15);
    EXPECT_GT(f.sporeSurvivalResistant, 0.999);
}

TEST_F(DailyModel, ZeroResidueGivesFullSurvivalAndNoInhibition) {
    selectFungicides(s, 3, 0);
    setSchedule(s, 3, {});
    s.fungicides[3].sporeSurvivalSensitive = 0.25;  // left over from an earlier season
    simulate(1);
    EXPECT_EQ(s.fungicides[3].residue, 0.0);
    EXPECT_EQ(s.fungicides[3].sporeSurvivalSensitive, 1.0);
    EXPECT_EQ(s.fungicides[3].lesionInhibitionResistant, 0.0);
}

TEST_F(DailyModel, ASprayIsDepositedOnItsOwnDayOnly) {
    selectFungicides(s, 3, 0);
    setSchedule(s, 3, {{10, 0.5}});
    simulate(10);
    EXPECT_EQ(s.dayRecords[10].residue[2], 0.0);  // end of day 9
    s.targetDay = 11;
    runSeasonStep(doc);
    EXPECT_GT(s.dayRecords[11].residue[2], 0.0);
    EXPECT_EQ(s.sprayDayCount, 1);
}

TEST_F(DailyModel, TwoEntriesOnOneDayApplyTheFirstAndHoldBackTheRest) {
    selectFungicides(s, 3, 0);
    setSchedule(s, 3, {{10, 0.5}, {10, 2.0}, {30, 0.5}});
    simulate(40);
    // One deposit of 0.5 x 5 on day 10, none on day 30: the residue only falls after day 10.
    for (int r = 12; r <= 40; ++r) EXPECT_LT(s.dayRecords[r].residue[2], s.dayRecords[r - 1].residue[2]);
    EXPECT_EQ(s.sprayDayCount, 1);
    EXPECT_EQ(s.fungicides[3].nextSpray, 18);  // stuck at the second day-10 entry
}

TEST_F(DailyModel, AnEntryWhoseDayHasPassedHoldsBackTheRest) {
    selectFungicides(s, 3, 0);
    setSchedule(s, 3, {{-5, 0.5}, {10, 0.5}});
    simulate(20);
    EXPECT_EQ(s.sprayDayCount, 0);
    EXPECT_EQ(s.dayRecords[20].residue[2], 0.0);
}

TEST_F(DailyModel, SusceptibilityFollowsTheProfileLinearly) {
    auto last = std::prev(s.anchors.end());
    createAnchor(s, 10, 50.0, last, ui(doc));
    s.anchors.front().susceptibility = 0.0;
    simulate(141);
    EXPECT_EQ(s.dayRecords[1].susceptibility, 0.0);
    EXPECT_NEAR(s.dayRecords[6].susceptibility, 0.25, 1e-12);
    EXPECT_EQ(s.dayRecords[11].susceptibility, 0.5);  // exactly at the point's day
    EXPECT_NEAR(s.dayRecords[76].susceptibility, 0.75, 1e-12);
    EXPECT_NEAR(s.dayRecords[140].susceptibility, 1.0 - 0.5 / 130, 1e-12);
}

TEST_F(DailyModel, SelectedFungicideWithNoneKeepsTheNoneSubpopulationsEmpty) {
    selectFungicides(s, 3, 0);
    simulate(60);
    for (int k : {1, 3}) {
        EXPECT_EQ(s.lifeCycle.sporulatingLesions.rows[k].amount, 0.0);
        EXPECT_EQ(s.lifeCycle.spores.rows[k].amount, 0.0);
    }
    EXPECT_GT(s.lifeCycle.sporulatingLesions.rows[2].amount, 0.0);
    EXPECT_EQ(s.fungicides[0].resistancePercent, 0.0);
    EXPECT_EQ(s.fungicides[0].residue, 0.0);
    // Untracked fungicides keep their residue 0 and their resistance.
    EXPECT_EQ(s.dayRecords[60].resistance[3], 0.0001);
    EXPECT_EQ(s.dayRecords[60].residue[3], 0.0);
}

TEST_F(DailyModel, SixteenSubpopulationsTrackEveryFungicide) {
    s.subpopulationMode = 1;
    selectFungicides(s, 2, 4);
    simulate(140);
    EXPECT_EQ(s.subpopulationCount, 16);
    // Unselected fungicides are never sprayed, but their resistance moves with the selection.
    EXPECT_EQ(s.dayRecords[140].residue[0], 0.0);
    EXPECT_EQ(s.dayRecords[140].residue[2], 0.0);
    EXPECT_GT(s.dayRecords[100].residue[1], 0.0);
    EXPECT_GT(s.fungicides[2].resistancePercent, 0.0001);
    EXPECT_EQ(s.fungicides[1].resistancePercent, 0.0);  // no resistant inoculum to start from
}

TEST_F(DailyModel, SprayingSelectsForResistanceSeasonAfterSeason) {
    selectFungicides(s, 3, 0);
    double previous = s.fungicides[3].resistancePercent;
    for (int year = 1; year <= 3; ++year) {
        runWholeSeason(doc);
        ASSERT_EQ(s.cannotContinue, 0);
        EXPECT_GT(s.fungicides[3].resistancePercent, previous) << "year " << year;
        previous = s.fungicides[3].resistancePercent;
    }
    EXPECT_GT(previous, 90.0);
}

TEST_F(DailyModel, UnsprayedDefaultSeasonIsAVisibleEpidemic) {
    simulate(140);
    EXPECT_EQ(s.dayRecords.size(), 141u);
    EXPECT_GT(s.dayRecords[140].lesions, 1e5);
    EXPECT_GT(s.dayRecords[140].lossPercent, 10.0);
    for (int r = 2; r <= 140; ++r) EXPECT_GE(s.dayRecords[r].lossPercent, s.dayRecords[r - 1].lossPercent);
}

TEST_F(DailyModel, LesionRoomNeverGoesNegative) {
    s.lifeCycle.lesionLimit = 50.0;  // far below what the epidemic would reach
    simulate(140);
    EXPECT_LE(s.lifeCycle.sporulatingLesions.total, 50.0 * 1.01);
    EXPECT_GE(s.lesionRoom, 0.0);
}
