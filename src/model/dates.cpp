/*
 * Turns a season day number into a month and day text, using the fixed month lengths of monthTable
 * and the scenario's start date. The Scenario overloads only forward its start month and start
 * day.
 */
#include "model/dates.h"

#include "model/scenario.h"

namespace sporavel {

int formatSeasonDate(int startMonth, int startDay, int day, std::string& text, DateMode mode) {
    text.clear();
    if (day < 1 || day > 365) return 0;
    // n is the day of the month counted from the start month's first day. For example, a start of
    // Feb. 20 and day 10 give n = 29, which passes February's 28 and prints "March 1".
    long n = static_cast<long>(day) + startDay - 1;
    // A start month outside 0..11 (only a damaged file holds one) still picks a month.
    int first = ((startMonth % 12) + 12) % 12;
    // Thirteen steps let the count wrap through the whole year and back into the start month.
    for (int i = 0; i <= 12; ++i) {
        const Month& m = monthTable[(i + first) % 12];
        if (m.length >= n) {
            if (mode != DateDayOnly) {
                text += m.name;
                text += ' ';
            }
            if (mode != DateMonthOnly) text += std::to_string(n);
            return 1;
        }
        n -= m.length;
    }
    return 0;
}

int formatSeasonDate(const Scenario& s, int day, std::string& text, DateMode mode) {
    return formatSeasonDate(s.startMonth, s.startDay, day, text, mode);
}

std::string seasonDate(const Scenario& s, int day, DateMode mode) {
    std::string text;
    formatSeasonDate(s, day, text, mode);
    return text;
}

}  // namespace sporavel
