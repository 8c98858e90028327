/*
 * Runs formatSeasonDate over a table of season starts (month counted from 0, then day), days and
 * display modes, and checks both the returned flag and the text. Day 1 is the start date in a
 * 365-day calendar with no leap day, so from January 1, day 60 is March 1 (31 + 28 + 1). Day 0,
 * day 366 and a start day too far ahead all return 0.
 */
#include <gtest/gtest.h>

#include "model/dates.h"

using namespace sporavel;

namespace {

struct DateCase {
    int startMonth, startDay, day;
    DateMode mode;
    int result;
    const char* text;
};

class SeasonDates : public ::testing::TestWithParam<DateCase> {};

}  // namespace

TEST_P(SeasonDates, Format) {
    const DateCase& c = GetParam();
    // Starting from other text shows that a result of 0 empties the string.
    std::string text = "left over";
    EXPECT_EQ(formatSeasonDate(c.startMonth, c.startDay, c.day, text, c.mode), c.result);
    EXPECT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, SeasonDates,
    ::testing::Values(DateCase{0, 1, 60, DateMonthDay, 1, "March 1"},  // no leap years
                      DateCase{0, 1, 366, DateMonthDay, 0, ""}, DateCase{0, 1, 0, DateMonthDay, 0, ""},
                      DateCase{0, 1, 365, DateMonthDay, 1, "Dec. 31"},
                      DateCase{11, 31, 2, DateMonthDay, 1, "Jan. 1"},  // into the next year
                      DateCase{5, 1, 1, DateDayOnly, 1, "1"}, DateCase{5, 1, 1, DateMonthOnly, 1, "June "},
                      DateCase{5, 1, 140, DateMonthDay, 1, "Oct. 18"},
                      DateCase{1, 30, 1, DateMonthDay, 1, "March 2"},  // start day beyond the month
                      DateCase{11, 31, 365, DateMonthDay, 1, "Dec. 30"},
                      DateCase{0, 400, 1, DateMonthDay, 0, ""}));  // past the 13 months walked
