// Storing the schedule dialog's table, its checks, fast dates and fast doses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "model/lists.h"
#include "model/schedule_edit.h"
#include "support/test_support.h"

using namespace sporavel;
using sporavel::testing::setSchedule;

namespace {

using Entries = std::vector<std::pair<int, double>>;

Entries scheduled(const Scenario& s, int f) {
    Entries out;
    for (const auto& e : s.fungicides[f].schedule)
        if (e.day != 0) out.emplace_back(e.day, e.dose);
    return out;
}

// The tables as the schedules stand, with fungicide f's first rows replaced.
ScheduleTables withRows(const Scenario& s, int f, const Entries& rows) {
    ScheduleTables t = scheduleTables(s);
    t[f - 1].fill(ScheduleRow{});
    for (std::size_t r = 0; r < rows.size(); ++r) t[f - 1][r] = {rows[r].first, rows[r].second};
    return t;
}

using ScheduleEdit = sporavel::testing::DefaultScenarioTest;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST_F(ScheduleEdit, TheTableIsSortedAndItsEmptyRowsComeFirst) {
    setSchedule(s, 3, {{15, 0.5}, {60, 0.25}});
    const Entries third = scheduled(s, 3);
    ASSERT_FALSE(commitScheduleTables(s, withRows(s, 1, {{40, 1.5}, {0, 2.0}, {20, 0.0}, {10, 1.0}}), ui(doc)));
    const auto& sched = s.fungicides[1].schedule;
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(sched[i].day, 0) << i;
        EXPECT_EQ(sched[i].dose, 0.0) << i;
    }
    EXPECT_EQ(scheduled(s, 1), (Entries{{10, 1.0}, {40, 1.5}}));
    // The other fungicides' tables were stored as they stood.
    EXPECT_EQ(scheduled(s, 3), third);
}

TEST_F(ScheduleEdit, RowsThatCannotBeStoredAreNamedAndNothingIsStored) {
    struct Case {
        Entries rows;
        int row;  // -1: accepted
        bool dose;
        const char* message;
    } cases[] = {
        {{{10, 1.0}, {-5, 2.0}},
         1,
         false,
         "The day in row 2 of the Dicarboximide schedule is negative.\nEnter a day of 1 or later, or 0 to leave the "
         "row empty."},
        {{{40, 1.0}, {20, 1.0}, {0, 0.0}, {40, 2.0}},
         3,
         false,
         "Day 40 stands in row 1 and in row 4 of the Dicarboximide schedule.\nA day can be scheduled only once."},
        {{{10, 1.0}, {20, kInf}}, 1, true, "The dose in row 2 of the Dicarboximide schedule must be a finite number."},
        {{{10, 1.0}, {0, kNaN}}, 1, true, "The dose in row 2 of the Dicarboximide schedule must be a finite number."},
        {{{10, -kInf}}, 0, true, "The dose in row 1 of the Dicarboximide schedule must be a finite number."},
        // Rows that end up empty hold no day: neither a negative one nor a repeated one.
        {{{-5, 0.0}, {30, 1.0}, {30, 0.0}, {0, 3.0}, {0, 3.0}}, -1, false, ""},
        // A dose the model cannot represent, or a negative one, is refused.
        {{{10, 1.0}, {20, 1e99}},
         1,
         true,
         "The dose in row 2 of the Dicarboximide schedule must lie between 0 and 1e6."},
        {{{500, -1.0}, {1, 2.0}},
         0,
         true,
         "The dose in row 1 of the Dicarboximide schedule must lie between 0 and 1e6."},
        // A day beyond the season is stored as typed; the largest dose is accepted.
        {{{500, 1e6}, {1, 2.0}}, -1, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        resetToBuiltInDefaults(s, ui(doc));
        setSchedule(s, 2, {{12, 1.0}, {30, 1.0}});
        const Entries before = scheduled(s, 2);
        const ScheduleFault f = commitScheduleTables(s, withRows(s, 2, c.rows), ui(doc));
        if (c.row < 0) {
            EXPECT_FALSE(f) << f.message;
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(f.fungicide, 2);
        EXPECT_EQ(f.row, c.row);
        EXPECT_EQ(f.doseField, c.dose);
        EXPECT_EQ(f.message, c.message);
        EXPECT_EQ(scheduled(s, 2), before);
    }
    // The accepted cases: the negative-day and repeated rows were emptied.
    resetToBuiltInDefaults(s, ui(doc));
    ASSERT_FALSE(commitScheduleTables(s, withRows(s, 2, {{-5, 0.0}, {30, 1.0}, {30, 0.0}, {0, 3.0}}), ui(doc)));
    EXPECT_EQ(scheduled(s, 2), (Entries{{30, 1.0}}));
    for (const auto& e : s.fungicides[2].schedule) EXPECT_TRUE(e.day != 0 || e.dose == 0.0);
}

TEST_F(ScheduleEdit, AFaultInALaterFungicideStoresNoneOfThem) {
    setSchedule(s, 1, {{25, 2.0}});
    ScheduleTables t = withRows(s, 1, {{10, 1.0}});
    t[3][19] = {-1, 1.0};
    const ScheduleFault f = commitScheduleTables(s, t, ui(doc));
    ASSERT_TRUE(f);
    EXPECT_EQ(f.fungicide, 4);
    EXPECT_EQ(f.row, 19);
    EXPECT_EQ(scheduled(s, 1), (Entries{{25, 2.0}}));
}

TEST_F(ScheduleEdit, SprayIndexAndListFollowOnlyDuringASeason) {
    s.selectedFungicides = {1, 2};
    setSchedule(s, 1, {{5, 1.0}, {40, 1.0}});
    setSchedule(s, 2, {});
    s.fungicides[1].nextSpray = 7;
    rebuildSprayList(s, ui(doc));
    const auto table = withRows(s, 1, {{30, 1.0}, {50, 2.0}, {70, 1.0}});

    // Between seasons both wait for the season set-up.
    s.seasonInProgress = 0;
    ASSERT_FALSE(commitScheduleTables(s, table, ui(doc)));
    EXPECT_EQ(s.fungicides[1].nextSpray, 7);
    ASSERT_EQ(s.sprayList.size(), 2u);
    EXPECT_EQ(s.sprayList.front().day, 5);

    // During a season the markers must show the stored days.
    s.seasonInProgress = 1;
    s.targetDay = 45;
    ASSERT_FALSE(commitScheduleTables(s, table, ui(doc)));
    EXPECT_EQ(s.fungicides[1].nextSpray, 18);
    std::vector<int> days;
    for (const auto& r : s.sprayList) days.push_back(r.day);
    EXPECT_EQ(days, (std::vector<int>{30, 50, 70}));
}

TEST(FastDates, EvenlySpacedDaysStopBeforeTheSeasonEnds) {
    using Days = std::array<int, kScheduleEntries>;
    const Days a = fastDates(10, 14, 140);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(a[r], 10 + 14 * r);
    for (int r = 10; r < 20; ++r) EXPECT_EQ(a[r], 0);
    EXPECT_EQ(a[9], 136);
    // A day on the season's length would never be sprayed.
    const Days b = fastDates(126, 7, 140);
    EXPECT_EQ(b[1], 133);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(fastDates(139, 1, 140)[0], 139);
    EXPECT_EQ(fastDates(140, 1, 140)[0], 0);
    // Interval 0 empties every row, whatever the first day; a first day
    // beyond the season leaves every row empty.
    EXPECT_EQ(fastDates(50, 0, 140), Days{});
    EXPECT_EQ(fastDates(200, 3, 140), Days{});
    // The largest accepted values do not overflow.
    EXPECT_EQ(fastDates(366, 366, 32767)[19], 366 + 19 * 366);

    EXPECT_TRUE(fastDatesAccepted(0, 0));
    EXPECT_TRUE(fastDatesAccepted(366, 366));
    EXPECT_FALSE(fastDatesAccepted(400, 14));
    EXPECT_FALSE(fastDatesAccepted(10, 367));
    EXPECT_FALSE(fastDatesAccepted(-1, 14));
    EXPECT_FALSE(fastDatesAccepted(10, -1));
    EXPECT_STREQ(kFastDatesMessage,
                 " You have entered a text string which cannot be converted to a legal value for the "
                 "corresponding variable.");
}

TEST(FastDoses, OnlyDosesTheModelCanRunWithAreAccepted) {
    EXPECT_EQ(checkFastDose(1.5), "");
    EXPECT_EQ(checkFastDose(0.0), "");
    EXPECT_EQ(checkFastDose(-2.0), "Dose for all applications must lie between 0 and 1e6.");
    EXPECT_NE(checkFastDose(1e7), "");
    EXPECT_EQ(checkFastDose(kInf), "Dose for all applications must be a finite number.");
    EXPECT_NE(checkFastDose(kNaN), "");
}
