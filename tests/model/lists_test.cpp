// Schedule, spray list, anchor and summary list operations.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "support/allocator.h"
#include "support/test_support.h"

using namespace sporavel;
using sporavel::testing::FailAllocations;
using sporavel::testing::RecordingUi;
using sporavel::testing::setSchedule;

namespace {

// Lists the non-empty entries of fungicide f's schedule in array order, so the result shows both
// what is scheduled and how it is sorted.
std::vector<std::pair<int, double>> scheduled(const Scenario& s, int f) {
    std::vector<std::pair<int, double>> out;
    for (const auto& e : s.fungicides[f].schedule)
        if (e.day != 0) out.emplace_back(e.day, e.dose);
    return out;
}

using Lists = sporavel::testing::DefaultScenarioTest;

}  // namespace

TEST_F(Lists, NormalizeClearsEmptyEntriesAndSortsByDay) {
    // setSchedule drops entries with day 0 or dose 0, so two of the four survive. The 18 cleared
    // entries sort first, and the rest follow by day.
    setSchedule(s, 1, {{40, 1.5}, {0, 2.0}, {20, 0.0}, {10, 1.0}});
    const auto& sched = s.fungicides[1].schedule;
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(sched[i].day, 0);
        EXPECT_EQ(sched[i].dose, 0.0);
    }
    EXPECT_EQ(scheduled(s, 1), (std::vector<std::pair<int, double>>{{10, 1.0}, {40, 1.5}}));
}

TEST_F(Lists, NegativeDaysSortBeforeTheEmptyEntriesAndEqualDaysKeepTheirOrder) {
    // A negative day sorts ahead of the cleared day-0 entries, and the two day-30 entries keep the
    // order they were given in: dose 1.0, then 3.0.
    setSchedule(s, 2, {{30, 1.0}, {-5, 2.0}, {30, 3.0}});
    const auto& sched = s.fungicides[2].schedule;
    EXPECT_EQ(sched[0].day, -5);
    EXPECT_EQ(sched[18].dose, 1.0);
    EXPECT_EQ(sched[19].dose, 3.0);
}

TEST_F(Lists, UpdateNextSprayCountsEntriesBeforeToday) {
    setSchedule(s, 1, {{12, 1.0}, {30, 1.0}, {45, 1.0}});
    s.targetDay = 30;
    // Days 12, 30 and 45 sit in entries 17 to 19, after 17 empty entries. With today 30, the
    // entries before today are the 17 empty ones (day 0) and day 12, so nextSpray is 18, the index
    // of the first entry on or after today.
    updateNextSpray(s, 1);
    EXPECT_EQ(s.fungicides[1].nextSpray, 18);
}

TEST_F(Lists, AddApplicationReplacesTheDoseAndMergesDuplicates) {
    setSchedule(s, 3, {{20, 1.0}, {20, 2.0}, {50, 1.0}});
    // Both day-20 entries become one entry with the new dose; a new day is then inserted in its
    // place by order.
    EXPECT_TRUE(addApplication(s, 3, 20, 0.75, ui(doc)));
    EXPECT_EQ(scheduled(s, 3), (std::vector<std::pair<int, double>>{{20, 0.75}, {50, 1.0}}));
    EXPECT_TRUE(addApplication(s, 3, 35, 0.5, ui(doc)));
    EXPECT_EQ(scheduled(s, 3), (std::vector<std::pair<int, double>>{{20, 0.75}, {35, 0.5}, {50, 1.0}}));
}

TEST_F(Lists, AddApplicationRefusals) {
    setSchedule(s, 3, {{20, 1.0}});
    // These three refusals give no message; only a full schedule does.
    EXPECT_FALSE(addApplication(s, 3, 20, 0.0, ui(doc)));  // a zero dose does not clear the entry
    EXPECT_FALSE(addApplication(s, 0, 20, 1.0, ui(doc)));
    EXPECT_FALSE(addApplication(s, 3, 0, 1.0, ui(doc)));
    EXPECT_EQ(scheduled(s, 3), (std::vector<std::pair<int, double>>{{20, 1.0}}));
    EXPECT_TRUE(recorder.messages.empty());

    std::vector<std::pair<int, double>> full;
    for (int d = 1; d <= 20; ++d) full.emplace_back(d * 5, 1.0);
    setSchedule(s, 3, full);
    // Twenty entries on days 5 to 100 fill the schedule, so even a new day is refused, with a
    // message naming the fungicide.
    EXPECT_FALSE(addApplication(s, 3, 7, 1.0, ui(doc)));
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
    // With today 30, the 19 empty entries come before day 50, so nextSpray is 19.
    EXPECT_EQ(s.fungicides[4].nextSpray, 19);
    // Nothing is left on day 20, and fungicide 0 is refused: both calls return false.
    EXPECT_FALSE(removeApplication(s, 4, 20));
    EXPECT_FALSE(removeApplication(s, 0, 50));
}

TEST_F(Lists, SprayListMergesTheTwoSelectedSchedules) {
    selectFungicides(s, 1, 2);
    setSchedule(s, 1, {{10, 1.0}, {20, 2.0}});
    setSchedule(s, 2, {{20, 3.0}, {30, 4.0}});
    // The two schedules merge into one record per day, ordered by day. A day found in both
    // schedules carries each fungicide in the slot of its selection, with its own dose.
    rebuildSprayList(s, ui(doc));
    ASSERT_EQ(s.sprayList.size(), 3u);
    auto it = s.sprayList.begin();
    EXPECT_EQ(it->day, 10);
    EXPECT_EQ(it->fungicide[0], 1);
    EXPECT_EQ(it->fungicide[1], 0);
    // 400 is the place of day 10, and every marker sits on the row at 1120.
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
    EXPECT_EQ(it->dragLimits[2], 139 * 20 + 200);  // the season's last day (of 140)
    // The first record may move left as far as day 1 (220), and the last as far right as day 139,
    // one day before the season's length.
    EXPECT_EQ(s.sprayList.front().dragLimits[0], 220);
}

// A schedule of an older file may hold a day twice: one record stands for
// the day, with the first entry's dose; a drop moves every entry of it.
TEST_F(Lists, ADayScheduledTwiceGetsOneRecord) {
    selectFungicides(s, 1, 2);
    setSchedule(s, 1, {{12, 1.0}, {12, 2.0}, {40, 1.5}});
    setSchedule(s, 2, {{12, 3.0}, {12, 3.5}, {30, 4.0}, {30, 4.5}});
    rebuildSprayList(s, ui(doc));
    std::vector<std::tuple<int, int, double, int, double>> records;
    for (const SprayRecord& r : s.sprayList)
        records.emplace_back(r.day, r.fungicide[0], r.dose[0], r.fungicide[1], r.dose[1]);
    EXPECT_EQ(records, (std::vector<std::tuple<int, int, double, int, double>>{
                           {12, 1, 1.0, 2, 3.0}, {30, 2, 4.0, 0, 0.0}, {40, 1, 1.5, 0, 0.0}}));
    EXPECT_EQ(s.sprayList.front().dragLimits[2], 29 * 20 + 200);  // up to the day before the next spray
    s.targetDay = 1;
    // 21 * 20 + 200 is the place of day 21, which lies before the next spray on day 30. Both
    // fungicides' entries on day 12 move, so no record for day 12 remains.
    ASSERT_EQ(dropSpray(s, 12, 21 * 20 + 200, ui(doc)), SprayDrop::Moved);
    rebuildSprayList(s, ui(doc));
    for (const SprayRecord& r : s.sprayList) EXPECT_NE(r.day, 12);
    // Days 21, 30 and 40.
    EXPECT_EQ(s.sprayList.size(), 3u);
}

TEST_F(Lists, SprayListWithOnlyTheSecondSlotSelected) {
    selectFungicides(s, 0, 3);
    // With slot 0 empty, the second selection fills each record's first slot. The built-in
    // Benzimidazole schedule gives 8 records, each with dose 0.5.
    rebuildSprayList(s, ui(doc));
    ASSERT_EQ(s.sprayList.size(), 8u);
    for (const auto& r : s.sprayList) {
        EXPECT_EQ(r.fungicide[0], 3);
        EXPECT_EQ(r.dose[0], 0.5);
        EXPECT_EQ(r.fungicide[1], 0);
    }
    selectFungicides(s, 0, 0);
    rebuildSprayList(s, ui(doc));
    EXPECT_TRUE(s.sprayList.empty());
}

TEST_F(Lists, SprayRecordsLinkIntoTheList) {
    // createSprayRecord inserts before the iterator it is given and returns an optional iterator,
    // which is empty when the record cannot be made.
    auto a = createSprayRecord(s, 10, s.sprayList.end(), ui(doc));
    auto c = createSprayRecord(s, 30, s.sprayList.end(), ui(doc));
    ASSERT_TRUE(a && c);
    // Inserted before c, so the list runs days 10, 20, 30, and b's limits become days 11 and 29.
    auto b = createSprayRecord(s, 20, *c, ui(doc));
    ASSERT_TRUE(b);
    for (auto it = s.sprayList.begin(); it != s.sprayList.end(); ++it) updateDragLimits(s, it);
    EXPECT_EQ((*b)->dragLimits[0], 420);
    EXPECT_EQ((*b)->dragLimits[2], 780);
    removeSprayRecord(s, *b);
    updateDragLimits(s, *a);
    // With b gone, a's next neighbour is day 30 again, so after the update its right limit is
    // still day 29.
    EXPECT_EQ((*a)->dragLimits[2], 780);
    freeSprayList(s);
    EXPECT_TRUE(s.sprayList.empty());
}

TEST_F(Lists, AnchorDragLimits) {
    // Default profile: both ends move only vertically.
    setDragLimits(s, s.anchors.begin());
    setDragLimits(s, std::prev(s.anchors.end()));
    // The end points have equal left and right limits, day 0 (200) and day 140 (3000), and move
    // from the top (100) down to the axis (1100).
    EXPECT_EQ(s.anchors.front().dragLimits, (std::array<std::int16_t, 4>{200, 100, 200, 1100}));
    EXPECT_EQ(s.anchors.back().dragLimits, (std::array<std::int16_t, 4>{3000, 100, 3000, 1100}));
    // A longer season lets the last point move right up to its last day.
    s.seasonLength = 150;
    setDragLimits(s, std::prev(s.anchors.end()));
    EXPECT_EQ(s.anchors.back().dragLimits[0], 3000);
    // 3200 is day 150.
    EXPECT_EQ(s.anchors.back().dragLimits[2], 3200);
    // An interior point stays a day away from both neighbours.
    auto mid = createAnchor(s, 30, 55.5, std::prev(s.anchors.end()), ui(doc));
    ASSERT_TRUE(mid);
    setDragLimits(s, *mid);
    // Day 1 to day 139: one day after the first point and one day before the last.
    EXPECT_EQ((*mid)->dragLimits[0], 220);
    EXPECT_EQ((*mid)->dragLimits[2], 20 * 139 + 200);
    // 800 is day 30.
    EXPECT_EQ((*mid)->x, 800);
    EXPECT_EQ((*mid)->y, 545);  // 1100 - 555, truncated
    removeAnchor(s, *mid);
    EXPECT_EQ(s.anchors.size(), 2u);
    freeProfile(s);
    EXPECT_TRUE(s.anchors.empty());
    // The rebuilt default profile ends at the current season length.
    EXPECT_TRUE(createDefaultProfile(s, ui(doc)));
    EXPECT_EQ(s.anchors.back().day, 150);
}

TEST_F(Lists, SummaryListRunsNewestFirst) {
    s.summaries.front().year = 1;
    // startNewYear puts the new record at the front, newest first, with a profit of 0.
    ASSERT_TRUE(startNewYear(s, ui(doc)));
    s.summaries.front().year = 2;
    EXPECT_EQ(s.summaries.size(), 2u);
    EXPECT_EQ(s.summaries.back().year, 1);
    EXPECT_EQ(s.summaries.front().profit, 0.0);
    clearSummaries(s);
    EXPECT_TRUE(s.summaries.empty());
}

TEST(Truncation, ChartCoordinatesSaturate) {
    // Truncation goes toward zero, saturates at the 16-bit limits, and gives 0 for NaN.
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
        EXPECT_FALSE(createAnchor(s, 30, 50.0, std::prev(s.anchors.end()), ui(doc)));
    }
    {
        FailAllocations fail(sizeof(SprayRecord) + 2 * sizeof(void*));
        EXPECT_FALSE(createSprayRecord(s, 12, s.sprayList.end(), ui(doc)));
    }
    // Both lists are as they were, and each failure gave one message; the anchor's caption has
    // blanks around the name, the spray's has none.
    EXPECT_EQ(s.anchors.size(), 2u);
    EXPECT_TRUE(s.sprayList.empty());
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0].text, "Insufficient memory; can't create anchor point.");
    EXPECT_EQ(recorder.messages[0].caption, " Sporavel ");
    EXPECT_EQ(recorder.messages[1].text, "Insufficient memory; can't create spray nozzle.");
    EXPECT_EQ(recorder.messages[1].caption, "Sporavel");
}

namespace {

// A user interface that records messages without allocating, for the
// moments when no allocation succeeds.
class NoAllocationUi : public UserInterface {
public:
    // Fixed buffers are filled without allocating, and at most four messages are kept. strncpy
    // stops a byte short of each zero-filled buffer, so every stored text stays terminated.
    char texts[4][96] = {};
    char captions[4][16] = {};
    int count = 0;
    void message(const std::string& text, const std::string& caption, MessageIcon) override {
        if (count == 4) return;
        std::strncpy(texts[count], text.c_str(), sizeof texts[count] - 1);
        std::strncpy(captions[count], caption.c_str(), sizeof captions[count] - 1);
        ++count;
    }
};

}  // namespace

TEST_F(Lists, MemoryFailuresAreReportedWithoutAllocatingAndLeaveTheListsAsTheyWere) {
    NoAllocationUi quiet;
    doc.ui = &quiet;
    s.summaries.front().year = 7;
    // One spray record is made before allocations fail; it must survive.
    createSprayRecord(s, 12, s.sprayList.end(), ui(doc));
    const auto anchors = s.anchors.size();
    bool threw = false;
    bool anchorMade = true, sprayMade = true;
    std::size_t summariesBefore = 0, summariesAfter = 0;
    {
        FailAllocations fail;  // every allocation, the message's text included
        // Catching everything shows that each failed allocation is reported through the interface
        // rather than escaping as an exception.
        try {
            anchorMade = createAnchor(s, 30, 50.0, std::prev(s.anchors.end()), ui(doc)).has_value();
            sprayMade = createSprayRecord(s, 20, s.sprayList.end(), ui(doc)).has_value();
            // A new summary may fit the list's block; the first that needs memory fails.
            for (int i = 0; i < 8; ++i) {
                summariesBefore = s.summaries.size();
                // The loop stops at the first year that cannot be created, and the count must be
                // the same before and after that call.
                if (!startNewYear(s, ui(doc))) break;
            }
            summariesAfter = s.summaries.size();
        } catch (...) {
            threw = true;
        }
    }
    doc.ui = &recorder;
    ASSERT_FALSE(threw);
    EXPECT_FALSE(anchorMade);
    EXPECT_FALSE(sprayMade);
    EXPECT_EQ(s.anchors.size(), anchors);
    EXPECT_EQ(s.sprayList.size(), 1u);
    EXPECT_EQ(summariesAfter, summariesBefore);
    // Exactly three messages: one for each failed creation.
    ASSERT_EQ(quiet.count, 3);
    EXPECT_STREQ(quiet.texts[0], "Insufficient memory; can't create anchor point.");
    EXPECT_STREQ(quiet.captions[0], " Sporavel ");
    EXPECT_STREQ(quiet.texts[1], "Insufficient memory; can't create spray nozzle.");
    EXPECT_STREQ(quiet.captions[1], "Sporavel");
    EXPECT_STREQ(quiet.texts[2], "Insufficient memory; can't create summary record.");
    EXPECT_STREQ(quiet.captions[2], " Sporavel ");
}

TEST_F(Lists, TheSeasonEndFillsOnlyTheRecordOpenedForItsYear) {
    // Year 3 ended and was summarised.
    s.summaries.front().year = 3;
    s.summaries.front().profit = 1234.0;
    // seasonSummary gives null, since the front record already holds year 3's summary.
    EXPECT_EQ(seasonSummary(s), nullptr);
    // Year 4's record opens: the season end fills it.
    ASSERT_TRUE(startNewYear(s, ui(doc)));
    // Right after a record is opened, seasonSummary returns it.
    EXPECT_EQ(seasonSummary(s), &s.summaries.front());
    s.summaries.front().year = 4;
    // Year 5's record cannot be created: year 4 keeps its summary.
    s.summaries = std::deque<SummaryRecord>(s.summaries.begin(), s.summaries.end());  // no room before the head
    bool created = true;
    {
        FailAllocations fail;
        created = startNewYear(s, ui(doc));
    }
    EXPECT_FALSE(created);
    EXPECT_EQ(s.summaries.size(), 2u);
    // After the failed creation nothing is returned, so the season end does not overwrite year 4's
    // record.
    EXPECT_EQ(seasonSummary(s), nullptr);
    clearSummaries(s);
    // An empty list gives null too.
    EXPECT_EQ(seasonSummary(s), nullptr);
}

namespace {

using Days = std::vector<std::pair<int, double>>;

// Schedules A (fungicide 1) and B (fungicide 2), both selected, in a season
// of 140 days; "today" is day `today`.
void sprays(Scenario& s, const Days& a, const Days& b, int today) {
    // Selection, season length and today are set first, then both schedules, and the spray list is
    // rebuilt from them.
    selectFungicides(s, 1, 2);
    s.seasonLength = 140;
    s.targetDay = static_cast<std::int16_t>(today);
    setSchedule(s, 1, a);
    setSchedule(s, 2, b);
    rebuildSprayList(s, sporavel::testing::quietUi());
}

// The chart place of a day, as chartX computes it: day 25 is 700.
int x(int day) { return 200 + 20 * day; }

// Checks every pair of neighbouring entries, so all empty day-0 entries must come first and no
// negative day may remain.
bool sortedWithEmptyEntriesFirst(const Scenario& s, int f) {
    const auto& sched = s.fungicides[f].schedule;
    for (int i = 0; i + 1 < kScheduleEntries; ++i)
        if (sched[i].day > sched[i + 1].day) return false;
    return true;
}

}  // namespace

TEST_F(Lists, DroppingASprayMarker) {
    struct Case {
        const char* name;
        int today, startDay, dropX;
        SprayDrop result;
        Days a, b;
        const char* message = nullptr;
    };
    const Days A{{10, 1.0}, {20, 2.0}}, B{{20, 3.0}, {30, 4.0}};
    // A drop at x(d) + 19 still falls on day d, because units round toward zero. A moved spray
    // stops one day from its neighbours, at day 1, at day 139, and never before today. A spray of
    // today, or an applied spray dropped on its own day, is Unchanged; an applied spray dropped
    // elsewhere is refused with a Stop message.
    const Case cases[] = {
        {"within a day", 1, 30, x(25) + 19, SprayDrop::Moved, A, {{20, 3.0}, {25, 4.0}}},
        {"on its own day", 1, 20, x(20) + 19, SprayDrop::Unchanged, A, B},
        {"stops a day after the previous spray",
         1,
         20,
         0,
         SprayDrop::Moved,
         {{10, 1.0}, {11, 2.0}},
         {{11, 3.0}, {30, 4.0}}},
        {"stops a day before the next spray",
         1,
         20,
         5000,
         SprayDrop::Moved,
         {{10, 1.0}, {29, 2.0}},
         {{29, 3.0}, {30, 4.0}}},
        {"the last spray stops before the season's end", 1, 30, 9000, SprayDrop::Moved, A, {{20, 3.0}, {139, 4.0}}},
        {"the first spray stops at day 1", 1, 10, -300, SprayDrop::Moved, {{1, 1.0}, {20, 2.0}}, B},
        {"a spray to come stops at today", 6, 10, x(2), SprayDrop::Moved, {{6, 1.0}, {20, 2.0}}, B},
        {"a spray of today stays", 10, 10, x(3), SprayDrop::Unchanged, A, B},
        {"an applied spray", 15, 10, x(12), SprayDrop::Applied, A, B,
         "That spray has\nalready been applied\nand cannot be rescheduled."},
        {"an applied spray released on its day", 15, 10, x(10), SprayDrop::Unchanged, A, B},
        {"no spray that day", 1, 12, x(15), SprayDrop::Unchanged, A, B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.messages.clear();
        sprays(s, A, B, c.today);
        EXPECT_EQ(dropSpray(s, c.startDay, c.dropX, ui(doc)), c.result);
        EXPECT_EQ(scheduled(s, 1), c.a);
        EXPECT_EQ(scheduled(s, 2), c.b);
        if (c.message) {
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].text, c.message);
            EXPECT_EQ(recorder.messages[0].caption, "Sporavel");
            EXPECT_EQ(recorder.messages[0].icon, MessageIcon::Stop);
        } else {
            EXPECT_TRUE(recorder.messages.empty());
        }
        // The list follows the schedules it was built from.
        std::vector<int> days, rebuilt;
        for (const auto& r : s.sprayList) days.push_back(r.day);
        // The limits the drop left on the first record must equal those a fresh rebuild computes.
        const auto limits = s.sprayList.empty() ? std::array<std::int16_t, 4>{} : s.sprayList.front().dragLimits;
        rebuildSprayList(s, ui(doc));
        for (const auto& r : s.sprayList) rebuilt.push_back(r.day);
        EXPECT_EQ(days, rebuilt);
        EXPECT_EQ(limits, s.sprayList.front().dragLimits);
    }
}

TEST_F(Lists, MovingASprayOfBothFungicidesRewritesBothSchedules) {
    sprays(s, {{10, 1.0}, {30, 1.5}}, {{20, 3.0}, {30, 3.5}, {40, 4.0}}, 5);
    // The day-30 spray holds both fungicides, so both schedules get day 25 with their own doses
    // and stay sorted.
    ASSERT_EQ(dropSpray(s, 30, x(25), ui(doc)), SprayDrop::Moved);
    EXPECT_EQ(scheduled(s, 1), (Days{{10, 1.0}, {25, 1.5}}));
    EXPECT_EQ(scheduled(s, 2), (Days{{20, 3.0}, {25, 3.5}, {40, 4.0}}));
    EXPECT_TRUE(sortedWithEmptyEntriesFirst(s, 1));
    EXPECT_TRUE(sortedWithEmptyEntriesFirst(s, 2));
    // Today is 5, and fungicide 1 has two entries after 18 empty ones, so nextSpray is 18.
    EXPECT_EQ(s.fungicides[1].nextSpray, 18);  // nothing before today
    const auto moved = findSpray(s, 25);
    ASSERT_NE(moved, s.sprayList.end());
    EXPECT_EQ(moved->x, x(25));
    // The moved record's new limits are one day after the previous spray (day 20) and one day
    // before the next (day 40); the neighbours' limits follow it.
    EXPECT_EQ(moved->dragLimits, (std::array<std::int16_t, 4>{static_cast<std::int16_t>(x(20) + 20), 100,
                                                              static_cast<std::int16_t>(x(40) - 20), 1100}));
    EXPECT_EQ(std::prev(moved)->dragLimits[2], x(24));
    EXPECT_EQ(std::next(moved)->dragLimits[0], x(26));
    EXPECT_EQ(findSpray(s, 30), s.sprayList.end());
}

TEST_F(Lists, DragLimitsOfTheMarkers) {
    // Days 11 to 29 between sprays on days 10 and 30.
    sprays(s, {{10, 1.0}, {20, 2.0}}, {{20, 3.0}, {30, 4.0}}, 1);
    const SprayRecord& middle = *findSpray(s, 20);
    EXPECT_EQ(middle.dragLimits, (std::array<std::int16_t, 4>{420, 100, 780, 1100}));
    // clampSprayDrag keeps a drop within the record's limits, and sprayDayAt turns the clamped
    // place back into a day: 0 becomes day 11, and 5000 becomes day 29.
    EXPECT_EQ(sprayDayAt(clampSprayDrag(s, middle, 20, 0)), 11);
    EXPECT_EQ(sprayDayAt(clampSprayDrag(s, middle, 20, 5000)), 29);
    // Alone, from day 1 to the day before the season's end; never before today.
    sprays(s, {{50, 1.0}}, {}, 1);
    const SprayRecord& alone = s.sprayList.front();
    EXPECT_EQ(sprayDayAt(clampSprayDrag(s, alone, 50, -1000)), 1);
    EXPECT_EQ(sprayDayAt(clampSprayDrag(s, alone, 50, 30000)), 139);
    s.targetDay = 40;
    // A later today raises the lower bound to today.
    EXPECT_EQ(sprayDayAt(clampSprayDrag(s, alone, 50, -1000)), 40);
    s.targetDay = 60;  // applied: the drop is refused later, the marker may still move
    // With today past the spray, today is no longer a lower bound.
    EXPECT_EQ(sprayDayAt(clampSprayDrag(s, alone, 50, x(3))), 3);
    // A spray left on the season's last day next to one on the day before
    // cannot move.
    sprays(s, {{139, 1.0}, {140, 1.0}}, {}, 1);
    const SprayRecord& last = s.sprayList.back();
    // The neighbour on day 139 keeps it at day 140 or later, while the latest day a spray may move
    // to is 139, so every drop gives day 140.
    for (int to : {0, x(139), 30000}) EXPECT_EQ(sprayDayAt(clampSprayDrag(s, last, 140, to)), 140);
}

TEST_F(Lists, DoubleClickingAnEmptyDayAddsTheSelectedFungicides) {
    struct Case {
        const char* name;
        int first, second, day;
        bool opens;
        Days a, b;
    };
    const Days A{{10, 1.0}, {20, 2.0}}, B{{20, 3.0}, {30, 4.0}};
    const double dose1 = s.fungicides[1].defaultDose, dose2 = s.fungicides[2].defaultDose;
    ASSERT_GT(dose1, 0.0);
    ASSERT_GT(dose2, 0.0);
    // With today 15, a day is accepted from today to 139 when no record holds it, whichever
    // fungicides that record has. Each selected fungicide gets its default dose, and with only the
    // second selected it fills the record's first slot.
    const Case cases[] = {
        {"an empty day", 1, 2, 50, true, {{10, 1.0}, {20, 2.0}, {50, dose1}}, {{20, 3.0}, {30, 4.0}, {50, dose2}}},
        {"today", 1, 2, 15, true, {{10, 1.0}, {15, dose1}, {20, 2.0}}, {{15, dose2}, {20, 3.0}, {30, 4.0}}},
        {"the season's last day",
         1,
         2,
         139,
         true,
         {{10, 1.0}, {20, 2.0}, {139, dose1}},
         {{20, 3.0}, {30, 4.0}, {139, dose2}}},
        {"before today", 1, 2, 14, false, A, B},
        {"the day after the season", 1, 2, 140, false, A, B},
        {"later still", 1, 2, 200, false, A, B},
        {"a day with a spray", 1, 2, 20, false, A, B},
        {"a day with a spray of one fungicide", 1, 2, 30, false, A, B},
        {"only the second selected", 0, 2, 50, true, A, {{20, 3.0}, {30, 4.0}, {50, dose2}}},
        {"none selected", 0, 0, 50, false, A, B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sprays(s, A, B, 15);
        s.selectedFungicides = {static_cast<std::int16_t>(c.first), static_cast<std::int16_t>(c.second)};
        rebuildSprayList(s, ui(doc));
        EXPECT_EQ(addSpraysOnDay(s, c.day, ui(doc)), c.opens);
        EXPECT_EQ(scheduled(s, 1), c.a);
        EXPECT_EQ(scheduled(s, 2), c.b);
        if (c.opens) {
            const auto r = findSpray(s, c.day);
            ASSERT_NE(r, s.sprayList.end());
            EXPECT_EQ(r->fungicide[0], c.first ? c.first : c.second);
            EXPECT_EQ(r->fungicide[1], c.first ? c.second : 0);
        }
    }
    // No case in the table gives a message.
    EXPECT_TRUE(recorder.messages.empty());
    // A full second schedule: the first fungicide alone is sprayed that day.
    Days full;
    // Twenty entries on days 6 to 120 fill fungicide 2's schedule.
    for (int d = 1; d <= 20; ++d) full.emplace_back(d * 6, 1.0);
    sprays(s, A, full, 15);
    EXPECT_TRUE(addSpraysOnDay(s, 50, ui(doc)));
    // The full schedule gives one message; the record gets fungicide 1 alone, and fungicide 2's
    // schedule stays as it was.
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(findSpray(s, 50)->fungicide, (std::array<std::int16_t, 2>{1, 0}));
    EXPECT_EQ(scheduled(s, 2), full);
}

TEST_F(Lists, ApplicationDialogOk) {
    struct Case {
        const char* name;
        int today, day;
        ApplicationRow first, second;
        SprayEdit result;
        Days a, b;
        std::array<std::int16_t, 2> slots;
        std::array<double, 2> doses;
    };
    const Days A{{10, 1.0}, {20, 2.0}}, B{{20, 3.0}, {30, 4.0}};
    // Each row is a fungicide, its check box and its dose. A checked row writes its dose on the
    // day, and an unchecked row removes its fungicide's entry. The record keeps the checked
    // fungicides first and goes when none is checked. A checked dose of 0 adds nothing and leaves
    // an existing entry with its old dose. A spray before today is Ignored with a Stop message,
    // and the dose of an unchecked row is never checked.
    const Case cases[] = {
        {"both checked",
         5,
         20,
         {1, true, 2.5},
         {2, true, 1.5},
         SprayEdit::Kept,
         {{10, 1.0}, {20, 2.5}},
         {{20, 1.5}, {30, 4.0}},
         {1, 2},
         {2.5, 1.5}},
        {"only the second checked",
         5,
         20,
         {1, false, 2.0},
         {2, true, 3.0},
         SprayEdit::Kept,
         {{10, 1.0}},
         B,
         {2, 0},
         {3.0, 0.0}},
        {"only the first checked",
         5,
         20,
         {1, true, 2.0},
         {2, false, 3.0},
         SprayEdit::Kept,
         A,
         {{30, 4.0}},
         {1, 0},
         {2.0, 0.0}},
        {"the second added to a spray of the first",
         5,
         10,
         {1, true, 1.0},
         {2, true, 0.25},
         SprayEdit::Kept,
         A,
         {{10, 0.25}, {20, 3.0}, {30, 4.0}},
         {1, 2},
         {1.0, 0.25}},
        {"neither checked",
         5,
         20,
         {1, false, 2.0},
         {2, false, 3.0},
         SprayEdit::Removed,
         {{10, 1.0}},
         {{30, 4.0}},
         {},
         {}},
        // A dose of 0 is not added; the schedule keeps its day, so does the record.
        {"a dose of 0", 5, 20, {1, true, 0.0}, {2, false, 3.0}, SprayEdit::Kept, A, {{30, 4.0}}, {1, 0}, {2.0, 0.0}},
        {"a dose of 0 on a new day", 5, 10, {1, true, 1.0}, {2, true, 0.0}, SprayEdit::Kept, A, B, {1, 0}, {1.0, 0.0}},
        {"one fungicide selected",
         5,
         30,
         {2, true, 0.5},
         {},
         SprayEdit::Kept,
         A,
         {{20, 3.0}, {30, 0.5}},
         {2, 0},
         {0.5, 0.0}},
        {"one fungicide selected, unchecked", 5, 30, {2, false, 0.5}, {}, SprayEdit::Removed, A, {{20, 3.0}}, {}, {}},
        {"an applied spray", 21, 20, {1, false, 0.0}, {2, true, 9.0}, SprayEdit::Ignored, A, B, {1, 2}, {2.0, 3.0}},
        // A dose the model cannot run with changes nothing, not even the other row.
        {"an infinite dose", 5, 20, {1, false, 2.0}, {2, true, HUGE_VAL}, SprayEdit::Refused, A, B, {1, 2}, {2.0, 3.0}},
        {"a dose of 1e99", 5, 20, {1, true, 1e99}, {2, false, 3.0}, SprayEdit::Refused, A, B, {1, 2}, {2.0, 3.0}},
        {"a negative dose", 5, 10, {1, true, 1.0}, {2, true, -9.9}, SprayEdit::Refused, A, B, {1, 0}, {1.0, 0.0}},
        {"an unchecked row's dose is not read",
         5,
         20,
         {1, true, 2.5},
         {2, false, HUGE_VAL},
         SprayEdit::Kept,
         {{10, 1.0}, {20, 2.5}},
         {{30, 4.0}},
         {1, 0},
         {2.5, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.messages.clear();
        sprays(s, A, B, c.today);
        // A second row with fungicide 0 stands for a dialog with one fungicide: that fungicide is
        // selected alone, in the second slot, and the list is rebuilt.
        if (c.second.fungicide == 0) {
            selectFungicides(s, 0, c.first.fungicide);
            rebuildSprayList(s, ui(doc));
        }
        EXPECT_EQ(applySprayEdit(s, c.day, {c.first, c.second}, ui(doc)), c.result);
        EXPECT_EQ(scheduled(s, 1), c.a);
        EXPECT_EQ(scheduled(s, 2), c.b);
        const auto r = findSpray(s, c.day);
        if (c.result == SprayEdit::Removed) {
            EXPECT_EQ(r, s.sprayList.end());
        } else {
            ASSERT_NE(r, s.sprayList.end());
            EXPECT_EQ(r->fungicide, c.slots);
            EXPECT_EQ(r->dose, c.doses);
        }
        if (c.result == SprayEdit::Refused) {
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_NE(recorder.messages[0].text.find(" must "), std::string::npos) << recorder.messages[0].text;
            // rfind from position 0 tests that the text starts with these words.
            EXPECT_EQ(recorder.messages[0].text.rfind("The dose of ", 0), 0u) << recorder.messages[0].text;
        } else if (c.result == SprayEdit::Ignored) {
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].text, "This spray has\nalready been applied.\nChanges will be ignored.");
            EXPECT_EQ(recorder.messages[0].icon, MessageIcon::Stop);
        } else {
            EXPECT_TRUE(recorder.messages.empty());
        }
    }
    // The neighbours of a removed spray may be dragged up to each other.
    sprays(s, A, B, 5);
    // Unchecking both rows removes the day-20 spray.
    applySprayEdit(s, 20, {ApplicationRow{1, false, 0.0}, ApplicationRow{2, false, 0.0}}, ui(doc));
    // Days 10 and 30 are now neighbours, limited to days 29 and 11.
    EXPECT_EQ(findSpray(s, 10)->dragLimits[2], x(29));
    EXPECT_EQ(findSpray(s, 30)->dragLimits[0], x(11));
}
