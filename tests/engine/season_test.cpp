// Season set-up, the run step, the season end and Run/Continue.
#include <gtest/gtest.h>

#include "engine_fixture.h"

using namespace sporavel;
using namespace sporavel::testing;

namespace {

using Season = sporavel::testing::DefaultScenarioTest;

}  // namespace

// A first Run from idle gives year 1, day 0, target 1 and 141 day records for a 140-day season;
// record 0 holds the starting resistance, with fungicide 2 stored at index 1.
TEST_F(Season, SetUpPreparesTheSeason) {
    s.fungicides[2].resistancePercent = 7.0;
    runContinue(doc);
    EXPECT_EQ(s.year, 1);
    EXPECT_EQ(s.seasonInProgress, 1);
    EXPECT_EQ(s.seasonFinished, 0);
    EXPECT_EQ(s.targetDay, 1);
    EXPECT_EQ(s.currentDay, 0);
    ASSERT_EQ(s.dayRecords.size(), 141u);
    EXPECT_EQ(s.dayRecords[0].resistance[1], 7.0);
    EXPECT_EQ(s.dayRecords[0].lesions, 0.0);
    EXPECT_EQ(doc.documentName, "YEAR_1");
    EXPECT_EQ(doc.baseHelpContext, 317);
    EXPECT_FALSE(doc.log.headerWritten);
}

// Deposit factor, largest dose and the residue scale expected for fungicide 1.
struct ScaleCase {
    double depositFactor;
    double dose;
    double scale;
};

class ResidueScale : public ::testing::TestWithParam<ScaleCase> {};

// The largest deposit is depositFactor × dose, and the scale is the power of ten that brings it
// above 5 and up to 50: 5 becomes 50 at scale 10, 51 becomes 5.1 at 0.1, and 0.004 becomes 40 at
// 1e4. With no deposit the scale stays 1.
TEST_P(ResidueScale, LargestDepositIsDrawnBetween5And50) {
    Document doc(builtInScenario());
    Scenario& s = doc.scenario;
    const auto& c = GetParam();
    s.fungicides[1].depositFactor = c.depositFactor;
    // A dose of 0 stands for an empty schedule.
    setSchedule(s, 1,
                c.dose > 0 ? std::vector<std::pair<int, double>>{{5, c.dose / 2}, {9, c.dose}}
                           : std::vector<std::pair<int, double>>{});
    runContinue(doc);
    EXPECT_DOUBLE_EQ(s.residueScale[0], c.scale);
}

INSTANTIATE_TEST_SUITE_P(Peaks, ResidueScale,
                         ::testing::Values(ScaleCase{1.0, 5.0, 10.0},   // exactly 5: scale 10, peak 50
                                           ScaleCase{1.0, 50.0, 1.0},   // exactly 50
                                           ScaleCase{1.0, 51.0, 0.1},   // just above 50
                                           ScaleCase{1.0, 0.004, 1e4},  // small doses scale up
                                           ScaleCase{0.0, 3.0, 1.0},    // no deposit
                                           ScaleCase{1.0, 0.0, 1.0}));  // no sprays

// A profile ending on day 139 is too short for a 140-day season: the start is refused, the profile
// editor opens once and the year is not counted.
TEST_F(Season, ProfileTooShortStopsTheSetUp) {
    s.anchors.back().day = 139;
    runContinue(doc);
    EXPECT_EQ(s.seasonInProgress, 0);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "Susceptibility Profile is too short for season.");
    EXPECT_EQ(recorder.profileEditorOpened, 1);
    EXPECT_EQ(s.year, 0);        // the next Run counts the same year
    s.anchors.back().day = 140;  // exactly the season's length is accepted
    runContinue(doc);
    EXPECT_EQ(s.seasonInProgress, 1);
    EXPECT_EQ(s.year, 1);
}

// Two startNewYear calls bring the list to three records; a year-1 season discards them all and
// keeps its own, and later years are added at the front, so index 0 is the newest.
TEST_F(Season, YearOneDiscardsEarlierSummariesLaterYearsAddOne) {
    selectFungicides(s, 1, 3);  // keeps the epidemic in check
    startNewYear(s, ui(doc));
    startNewYear(s, ui(doc));
    ASSERT_EQ(s.summaries.size(), 3u);
    runWholeSeason(doc);
    ASSERT_EQ(s.summaries.size(), 1u);
    EXPECT_EQ(s.summaries.front().year, 1);
    runWholeSeason(doc);
    runWholeSeason(doc);
    ASSERT_EQ(s.summaries.size(), 3u);
    EXPECT_EQ(s.summaries[0].year, 3);
    EXPECT_EQ(s.summaries[2].year, 1);
}

// A target past the end is clamped: the run stops at day 140, marks the season finished and
// switches to help topic 318.
TEST_F(Season, RunStepStopsAtTheSeasonsEnd) {
    runContinue(doc);
    s.targetDay = 500;
    runSeasonStep(doc);
    EXPECT_EQ(s.currentDay, 140);
    EXPECT_EQ(s.seasonFinished, 1);
    EXPECT_EQ(doc.helpContext, 318);
}

// A second step whose target is the current day simulates nothing, draws no stretch and leaves the
// records unchanged.
TEST_F(Season, RunStepAtTodayDoesNothing) {
    runContinue(doc);
    s.targetDay = 20;
    runSeasonStep(doc);
    const auto records = s.dayRecords;
    const int stretches = recorder.stretches;
    runSeasonStep(doc);
    EXPECT_EQ(s.currentDay, 20);
    EXPECT_EQ(recorder.stretches, stretches);
    EXPECT_EQ(s.dayRecords[20].lesions, records[20].lesions);
}

// wholeDoc is built from s before either run; targets 2, 5, …, 140 reach the end in 3-day steps,
// and exact double equality shows that splitting the run changes no arithmetic.
TEST_F(Season, SteppingDayByDayGivesTheSameSeasonAsOneStep) {
    selectFungicides(s, 1, 3);
    Document wholeDoc(s);
    const Scenario& whole = wholeDoc.scenario;
    runWholeSeason(wholeDoc);
    runContinue(doc);
    for (int d = 2; d <= 141; d += 3) {
        s.targetDay = static_cast<std::int16_t>(d);
        runSeasonStep(doc);
    }
    ASSERT_EQ(s.seasonFinished, 1);
    for (int r = 0; r <= 140; ++r) {
        EXPECT_EQ(s.dayRecords[r].lesions, whole.dayRecords[r].lesions) << r;
        EXPECT_EQ(s.dayRecords[r].resistance, whole.dayRecords[r].resistance) << r;
    }
    EXPECT_EQ(s.profit, whole.profit);
}

// A dose of 3 gives scale 10 at set-up; the 3000 dose changed afterwards needs 0.01 (3000 × 0.01 =
// 30), and the shrink costs exactly one repaint.
TEST_F(Season, ALargeDoseShrinksTheResidueScaleWithOneRepaint) {
    selectFungicides(s, 1, 0);
    setSchedule(s, 1, {{3, 3.0}});
    runContinue(doc);
    ASSERT_EQ(s.residueScale[0], 10.0);
    s.fungicides[1].schedule[19].dose = 3000.0;  // changed after set-up: deposit 3000 on day 3
    const int repaints = recorder.repaints;
    s.targetDay = 10;
    runSeasonStep(doc);
    EXPECT_EQ(s.residueScale[0], 0.01);
    EXPECT_EQ(recorder.repaints, repaints + 1);
}

// Fungicide cost is dose times unit price (5 for fungicide 3, 10 for fungicide 4), application
// cost is 8 per spray day, and 880 is added to the total cost; revenue is 2000 scaled by the
// fraction not lost.
TEST_F(Season, EconomicsOfAFinishedSeason) {
    selectFungicides(s, 3, 4);
    setSchedule(s, 3, {{1, 0.5}, {15, 0.5}, {200, 1.0}});  // day 200 is never reached
    setSchedule(s, 4, {{15, 0.25}});
    runWholeSeason(doc);
    EXPECT_EQ(s.sprayDayCount, 2);  // day 15 with both counts once
    // The day-200 dose is charged even though it is never applied, so the fungicide cost sums
    // every scheduled dose.
    EXPECT_DOUBLE_EQ(s.fungicideCostTotal, (0.5 + 0.5 + 1.0) * 5.0 + 0.25 * 10.0);
    EXPECT_DOUBLE_EQ(s.applicationCostTotal, 2 * 8.0);
    EXPECT_DOUBLE_EQ(s.totalCost, s.applicationCostTotal + s.fungicideCostTotal + 880.0);
    EXPECT_DOUBLE_EQ(s.totalRevenue, (1 - s.damage.lossFraction) * 2000.0);
    EXPECT_DOUBLE_EQ(s.profit, s.totalRevenue - s.totalCost);
    // Summary names and resistances follow the selection order, so index 0 is fungicide 3.
    const SummaryRecord& r = s.summaries.front();
    EXPECT_EQ(r.year, 1);
    EXPECT_EQ(nameString(r.fungicideNames[0]), "Benzimidazole");
    EXPECT_EQ(nameString(r.fungicideNames[1]), "Sterol-inhibitor");
    EXPECT_EQ(r.resistancePercent[0], s.fungicides[3].resistancePercent);
    EXPECT_EQ(r.lesions, s.totalLesions);
    EXPECT_EQ(r.profit, s.profit);
}

// Each selection is charged separately, so the duplicate doubles the single charge of 8 × 0.5 × 5.
TEST_F(Season, TheSameFungicideSelectedTwiceIsChargedTwice) {
    s.selectedFungicides = {3, 3};  // only a saved file can hold this
    runWholeSeason(doc);
    EXPECT_DOUBLE_EQ(s.fungicideCostTotal, 2 * 8 * 0.5 * 5.0);
}

// In 16-subpopulation mode the summary names fungicides 1 to 4 in number order, whatever the
// selection.
TEST_F(Season, SummaryInSixteenSubpopulationModeListsAllFour) {
    s.subpopulationMode = 1;
    runWholeSeason(doc);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nameString(s.summaries.front().fungicideNames[i]), nameString(s.fungicides[i + 1].name));
}

// Lesions and overwintering factor at season end, the lesion limit, and the expected outcome and
// next inoculum.
struct CarryCase {
    double sporulating;
    double overwintering;
    double lesionLimit;
    bool outOfControl;
    double nextInoculum;
};

class CarryOver : public ::testing::TestWithParam<CarryCase> {};

// The next inoculum is sporulating lesions × overwintering factor with a floor of 1.0 (0.2 × 3 =
// 0.6 becomes 1.0), and 95 of a limit of 100 is out of control while 94 is not. When out of
// control, the inoculum is still set, but the message replaces the summary and the menu is not
// refreshed.
TEST_P(CarryOver, NextInoculumAndTheEpidemicLimit) {
    Document doc(builtInScenario());
    Scenario& s = doc.scenario;
    RecordingUi recorder;
    doc.ui = &recorder;
    runContinue(doc);
    const auto& c = GetParam();
    // These are set after runContinue so that set-up cannot overwrite them, and seasonFinished is
    // forced because endSeason is given a finished season.
    s.lifeCycle.sporulatingLesions.total = c.sporulating;
    s.lifeCycle.overwinteringFactor = c.overwintering;
    s.lifeCycle.lesionLimit = c.lesionLimit;
    s.seasonFinished = 1;
    const int refreshes = recorder.menuRefreshes;
    endSeason(doc);
    EXPECT_EQ(s.cannotContinue, c.outOfControl ? 1 : 0);
    EXPECT_EQ(s.nextSeasonInoculum, c.nextInoculum);
    if (c.outOfControl) {
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, "Epidemic out of control:\nFurther seasons impossible.");
        EXPECT_EQ(s.summaries.front().year, 0);  // the year's summary stays empty
        EXPECT_EQ(recorder.menuRefreshes, refreshes);
    } else {
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_EQ(s.summaries.front().year, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, CarryOver,
                         ::testing::Values(CarryCase{95.0, 1.0, 100.0, true, 95.0},  // exactly 0.95 x limit
                                           CarryCase{94.0, 1.0, 100.0, false, 94.0},
                                           CarryCase{1000.0, 0.0, 1e7, false, 1.0},  // floor of 1.0
                                           CarryCase{0.0, 3.0, 1e7, false, 1.0}, CarryCase{0.2, 3.0, 1e7, false, 1.0}));

// Continue after a finished season starts year 2, with the saved next inoculum as the initial
// inoculum and the end resistance in record 0.
TEST_F(Season, ContinueCarriesResistanceAndInoculumIntoTheNextYear) {
    selectFungicides(s, 3, 0);
    runWholeSeason(doc);
    const double resistance = s.fungicides[3].resistancePercent;
    const double inoculum = s.nextSeasonInoculum;
    runContinue(doc);
    EXPECT_EQ(s.year, 2);
    EXPECT_EQ(s.lifeCycle.initialInoculum, inoculum);
    EXPECT_EQ(s.dayRecords[0].resistance[2], resistance);
    EXPECT_EQ(s.seasonInProgress, 1);
}

// Answering yes closes the finished season and leaves it idle in year 1 with the inoculum already
// carried over; the title already reads YEAR_2, and the next Run counts year 2 and adds its
// summary.
TEST_F(Season, AnsweringYesBetweenSeasonsStopsIdleInTheSameYear) {
    runWholeSeason(doc);
    const double inoculum = s.nextSeasonInoculum;
    recorder.changeBetweenSeasons = true;
    runContinue(doc);
    EXPECT_EQ(s.year, 1);
    EXPECT_EQ(s.seasonInProgress, 0);
    EXPECT_EQ(s.seasonFinished, 0);
    EXPECT_EQ(s.lifeCycle.initialInoculum, inoculum);
    EXPECT_EQ(doc.baseHelpContext, 316);
    EXPECT_EQ(doc.documentName, "YEAR_2");
    recorder.changeBetweenSeasons = false;
    runContinue(doc);  // counts year 2 again
    EXPECT_EQ(s.year, 2);
    EXPECT_EQ(s.seasonInProgress, 1);
    EXPECT_EQ(s.summaries.size(), 2u);
}

// A lesion limit of 1000 makes the first season go out of control; the next Run warns, restores
// the built-in defaults and starts again at year 1.
TEST_F(Season, RunAfterAnEpidemicOutOfControlStartsAgainAtYearOne) {
    s.lifeCycle.lesionLimit = 1000.0;
    runWholeSeason(doc);
    ASSERT_EQ(s.cannotContinue, 1);
    recorder.messages.clear();
    runContinue(doc);
    ASSERT_FALSE(recorder.messages.empty());
    EXPECT_EQ(recorder.messages[0].text, "Can't continue from last season.\n\nRestarting at year 1.");
    EXPECT_EQ(s.cannotContinue, 0);
    EXPECT_EQ(s.year, 1);
    EXPECT_EQ(s.lifeCycle.lesionLimit, 15000000.0);  // the built-in defaults again
    EXPECT_EQ(s.seasonInProgress, 1);
}

// A zero-length season has only day record 0, and its first step finishes it.
TEST_F(Season, ZeroLengthSeasonEndsAtOnce) {
    s.seasonLength = 0;
    runContinue(doc);
    runSeasonStep(doc);
    EXPECT_EQ(s.seasonFinished, 1);
    EXPECT_EQ(s.dayRecords.size(), 1u);
}

// A latent period of 0 lies outside 0.01 to 1e6, so the start is refused with a message; once the
// value is mended, the next Run starts.
TEST_F(Season, ValuesTheModelCannotRunWithStopTheSeasonStart) {
    s.lifeCycle.latentPeriod = 0.0;
    runContinue(doc);
    EXPECT_FALSE(s.seasonInProgress);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "Latent Period must lie between 0.01 and 1e6.\nThe season cannot start.");
    // Mended, the next Run starts the season.
    s.lifeCycle.latentPeriod = 5.0;
    runContinue(doc);
    EXPECT_TRUE(s.seasonInProgress);
}

// A refused start changes neither the title nor the help topics and sends no event starting with
// "title"; after the profile is mended, the start ends with a repaint.
TEST_F(Season, ASeasonThatDoesNotStartLeavesYearTitleAndHelpTopicAsTheyWere) {
    doc.documentName = "TRIAL";
    s.anchors.back().day = 100;
    runContinue(doc);
    EXPECT_EQ(s.year, 0);
    EXPECT_EQ(s.seasonInProgress, 0);
    EXPECT_EQ(doc.documentName, "TRIAL");
    EXPECT_EQ(doc.helpContext, 316);
    EXPECT_EQ(doc.baseHelpContext, 316);
    for (const auto& e : recorder.events) EXPECT_NE(e.rfind("title", 0), 0u) << e;
    EXPECT_EQ(recorder.profileEditorOpened, 1);
    s.anchors.back().day = 140;
    runContinue(doc);
    EXPECT_EQ(s.year, 1);
    EXPECT_EQ(doc.documentName, "YEAR_1");
    EXPECT_EQ(recorder.events.back(), "repaint");
}

// A refused next season still closes the finished one with one menu refresh; the inoculum is
// carried over only once, so the later successful Run keeps the same value.
TEST_F(Season, ANextSeasonThatDoesNotStartIsCountedAgainByTheNextRun) {
    runWholeSeason(doc);
    const double inoculum = s.nextSeasonInoculum;
    s.anchors.back().day = 100;  // as a damaged file might leave it
    const int refreshes = recorder.menuRefreshes;
    runContinue(doc);
    EXPECT_EQ(s.year, 1);
    EXPECT_EQ(doc.documentName, "YEAR_1");
    // The finished season is closed: idle, with the parameters open again.
    EXPECT_EQ(s.seasonInProgress, 0);
    EXPECT_EQ(s.seasonFinished, 0);
    EXPECT_EQ(doc.baseHelpContext, 316);
    EXPECT_EQ(recorder.menuRefreshes, refreshes + 1);
    EXPECT_EQ(s.lifeCycle.initialInoculum, inoculum);
    s.anchors.back().day = 140;
    runContinue(doc);
    EXPECT_EQ(s.year, 2);
    EXPECT_EQ(s.lifeCycle.initialInoculum, inoculum);  // carried over once
    EXPECT_EQ(s.summaries.size(), 2u);
    EXPECT_EQ(doc.baseHelpContext, 317);
}

// Removing the front record mimics a new year whose summary record could not be created; ending
// the season must then leave year 1's record untouched.
TEST_F(Season, ASeasonWithoutItsOwnSummaryRecordLeavesLastYearsAlone) {
    selectFungicides(s, 3, 1);  // an epidemic kept in check: both seasons end normally
    runWholeSeason(doc);
    ASSERT_EQ(s.summaries.front().year, 1);
    const SummaryRecord lastYear = s.summaries.front();
    runContinue(doc);
    ASSERT_EQ(s.year, 2);
    // As when the new year's record could not be created.
    s.summaries.pop_front();
    s.targetDay = static_cast<std::int16_t>(s.seasonLength + 1);
    runSeasonStep(doc);
    ASSERT_TRUE(s.seasonFinished);
    ASSERT_FALSE(s.cannotContinue);
    ASSERT_EQ(s.summaries.size(), 1u);
    EXPECT_EQ(s.summaries.front().year, 1);
    EXPECT_EQ(s.summaries.front().profit, lastYear.profit);
    EXPECT_EQ(s.summaries.front().lesions, lastYear.lesions);
}
