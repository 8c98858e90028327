// Schedule, spray list, anchor and summary list operations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "support/allocator.h"
#include "support/test_support.h"

using namespace sporavel;
using sporavel::testing::RecordingUi;
using sporavel::testing::setSchedule;
using sporavel::testing::FailAllocations;

namespace {

std::vector<std::pair<int, double>> scheduled(const Scenario& s, int f) {
    std::vector<std::pair<int, double>> out;
    for (const auto& e : s.fungicides[f].schedule)
        if (e.day != 0) out.emplace_back(e.day, e.dose);
    return out;
}

using Lists = sporavel::testing::DefaultScenarioTest;

}  // namespace

TEST_F(Lists, NormalizeClearsEmptyEntriesAndSortsByDay) {
    setSchedule(s, 1, {{40, 1.5}, {0, 2.0}, {20, 0.0}, {10, 1.0}});
    const auto& sched = s.fungicides[1].schedule;
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(sched[i].day, 0);
        EXPECT_EQ(sched[i].dose, 0.0);
    }
    EXPECT_EQ(scheduled(s, 1), (std::vector<std::pair<int, double>>{{10, 1.0}, {40, 1.5}}));
}

TEST_F(Lists, NegativeDaysSortBeforeTheEmptyEntriesAndEqualDaysKeepTheirOrder) {
    setSchedule(s, 2, {{30, 1.0}, {-5, 2.0}, {30, 3.0}});
    const auto& sched = s.fungicides[2].schedule;
    EXPECT_EQ(sched[0].day, -5);
    EXPECT_EQ(sched[18].dose, 1.0);
    EXPECT_EQ(sched[19].dose, 3.0);
}

TEST_F(Lists, UpdateNextSprayCountsEntriesBeforeToday) {
    setSchedule(s, 1, {{12, 1.0}, {30, 1.0}, {45, 1.0}});
    s.targetDay = 30;
    updateNextSpray(s, 1);
    EXPECT_EQ(s.fungicides[1].nextSpray, 18);
}

TEST_F(Lists, AddApplicationReplacesTheDoseAndMergesDuplicates) {
    setSchedule(s, 3, {{20, 1.0}, {20, 2.0}, {50, 1.0}});
    EXPECT_TRUE(addApplication(s, 3, 20, 0.75));
    EXPECT_EQ(scheduled(s, 3), (std::vector<std::pair<int, double>>{{20, 0.75}, {50, 1.0}}));
    EXPECT_TRUE(addApplication(s, 3, 35, 0.5));
    EXPECT_EQ(scheduled(s, 3), (std::vector<std::pair<int, double>>{{20, 0.75}, {35, 0.5}, {50, 1.0}}));
}

TEST_F(Lists, AddApplicationRefusals) {
    setSchedule(s, 3, {{20, 1.0}});
    EXPECT_FALSE(addApplication(s, 3, 20, 0.0));  // a zero dose does not clear the entry
    EXPECT_FALSE(addApplication(s, 0, 20, 1.0));
    EXPECT_FALSE(addApplication(s, 3, 0, 1.0));
    EXPECT_EQ(scheduled(s, 3), (std::vector<std::pair<int, double>>{{20, 1.0}}));
    EXPECT_TRUE(recorder.messages.empty());

    std::vector<std::pair<int, double>> full;
    for (int d = 1; d <= 20; ++d) full.emplace_back(d * 5, 1.0);
    setSchedule(s, 3, full);
    EXPECT_FALSE(addApplication(s, 3, 7, 1.0));
    EXPECT_EQ(scheduled(s, 3), full);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text,
              "You have already scheduled\n20 applications of Benzimidazole.\nNo more applications can be\n"
              "added to the schedule.");
}

TEST_F(Lists, RemoveApplicationClearsEveryEntryOfThatDay) {
    setSchedule(s, 4, {{20, 1.0}, {20, 2.0}, {50, 1.0}});
    s.targetDay = 30;
    EXPECT_TRUE(removeApplication(s, 4, 20));
    EXPECT_EQ(scheduled(s, 4), (std::vector<std::pair<int, double>>{{50, 1.0}}));
    EXPECT_EQ(s.fungicides[4].nextSpray, 19);
    EXPECT_FALSE(removeApplication(s, 4, 20));
    EXPECT_FALSE(removeApplication(s, 0, 50));
}

TEST_F(Lists, SprayListMergesTheTwoSelectedSchedules) {
    selectFungicides(s, 1, 2);
    setSchedule(s, 1, {{10, 1.0}, {20, 2.0}});
    setSchedule(s, 2, {{20, 3.0}, {30, 4.0}});
    rebuildSprayList(s);
    ASSERT_EQ(s.sprayList.size(), 3u);
    auto it = s.sprayList.begin();
    EXPECT_EQ(it->day, 10);
    EXPECT_EQ(it->fungicide[0], 1);
    EXPECT_EQ(it->fungicide[1], 0);
    EXPECT_EQ(it->x, 400);
    EXPECT_EQ(it->y, 1120);
    ++it;
    EXPECT_EQ(it->day, 20);
    EXPECT_EQ(it->fungicide[0], 1);
    EXPECT_EQ(it->dose[0], 2.0);
    EXPECT_EQ(it->fungicide[1], 2);
    EXPECT_EQ(it->dose[1], 3.0);
    EXPECT_EQ(it->dragLimits, (std::array<std::int16_t, 4>{420, 100, 780, 1100}));  // days 11 to 29
    ++it;
    EXPECT_EQ(it->day, 30);
    EXPECT_EQ(it->fungicide[0], 2);
    EXPECT_EQ(it->fungicide[1], 0);
    EXPECT_EQ(it->dragLimits[2], 140 * 20 + 200);
    EXPECT_EQ(s.sprayList.front().dragLimits[0], 220);
}

TEST_F(Lists, SprayListWithOnlyTheSecondSlotSelected) {
    selectFungicides(s, 0, 3);
    rebuildSprayList(s);
    ASSERT_EQ(s.sprayList.size(), 8u);
    for (const auto& r : s.sprayList) {
        EXPECT_EQ(r.fungicide[0], 3);
        EXPECT_EQ(r.dose[0], 0.5);
        EXPECT_EQ(r.fungicide[1], 0);
    }
    selectFungicides(s, 0, 0);
    rebuildSprayList(s);
    EXPECT_TRUE(s.sprayList.empty());
}

TEST_F(Lists, SprayRecordsLinkIntoTheList) {
    auto a = createSprayRecord(s, 10, s.sprayList.end());
    auto c = createSprayRecord(s, 30, s.sprayList.end());
    ASSERT_TRUE(a && c);
    auto b = createSprayRecord(s, 20, *c);
    ASSERT_TRUE(b);
    for (auto it = s.sprayList.begin(); it != s.sprayList.end(); ++it) updateDragLimits(s, it);
    EXPECT_EQ((*b)->dragLimits[0], 420);
    EXPECT_EQ((*b)->dragLimits[2], 780);
    removeSprayRecord(s, *b);
    updateDragLimits(s, *a);
    EXPECT_EQ((*a)->dragLimits[2], 780);
    freeSprayList(s);
    EXPECT_TRUE(s.sprayList.empty());
}

TEST_F(Lists, AnchorDragLimits) {
    // Default profile: both ends move only vertically.
    setDragLimits(s, s.anchors.begin());
    setDragLimits(s, std::prev(s.anchors.end()));
    EXPECT_EQ(s.anchors.front().dragLimits, (std::array<std::int16_t, 4>{200, 100, 200, 1100}));
    EXPECT_EQ(s.anchors.back().dragLimits, (std::array<std::int16_t, 4>{3000, 100, 3000, 1100}));
    // A longer season lets the last point move right up to its last day.
    s.seasonLength = 150;
    setDragLimits(s, std::prev(s.anchors.end()));
    EXPECT_EQ(s.anchors.back().dragLimits[0], 3000);
    EXPECT_EQ(s.anchors.back().dragLimits[2], 3200);
    // An interior point stays a day away from both neighbours.
    auto mid = createAnchor(s, 30, 55.5, std::prev(s.anchors.end()));
    ASSERT_TRUE(mid);
    setDragLimits(s, *mid);
    EXPECT_EQ((*mid)->dragLimits[0], 220);
    EXPECT_EQ((*mid)->dragLimits[2], 20 * 139 + 200);
    EXPECT_EQ((*mid)->x, 800);
    EXPECT_EQ((*mid)->y, 545);  // 1100 - 555, truncated
    removeAnchor(s, *mid);
    EXPECT_EQ(s.anchors.size(), 2u);
    freeProfile(s);
    EXPECT_TRUE(s.anchors.empty());
    EXPECT_TRUE(createDefaultProfile(s));
    EXPECT_EQ(s.anchors.back().day, 150);
}

TEST_F(Lists, SummaryListRunsNewestFirst) {
    s.summaries.front().year = 1;
    ASSERT_TRUE(startNewYear(s));
    s.summaries.front().year = 2;
    EXPECT_EQ(s.summaries.size(), 2u);
    EXPECT_EQ(s.summaries.back().year, 1);
    EXPECT_EQ(s.summaries.front().profit, 0.0);
    clearSummaries(s);
    EXPECT_TRUE(s.summaries.empty());
}

TEST(Truncation, ChartCoordinatesSaturate) {
    EXPECT_EQ(truncToInt16(545.9), 545);
    EXPECT_EQ(truncToInt16(-0.5), 0);
    EXPECT_EQ(truncToInt16(1e9), 32767);
    EXPECT_EQ(truncToInt16(-1e9), -32768);
    EXPECT_EQ(truncToInt16(std::nan("")), 0);
}

TEST_F(Lists, CreatingARecordWithoutMemoryReportsItAndLeavesTheListAsItWas) {
    // A list node holds the record and two links.
    {
        FailAllocations fail(sizeof(AnchorRecord) + 2 * sizeof(void*));
        EXPECT_FALSE(createAnchor(s, 30, 50.0, std::prev(s.anchors.end())));
    }
    {
        FailAllocations fail(sizeof(SprayRecord) + 2 * sizeof(void*));
        EXPECT_FALSE(createSprayRecord(s, 12, s.sprayList.end()));
    }
    EXPECT_EQ(s.anchors.size(), 2u);
    EXPECT_TRUE(s.sprayList.empty());
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0].text, "Insufficient memory; can't create anchor point.");
    EXPECT_EQ(recorder.messages[0].caption, " Sporavel ");
    EXPECT_EQ(recorder.messages[1].text, "Insufficient memory; can't create spray nozzle.");
    EXPECT_EQ(recorder.messages[1].caption, "Sporavel");
}
