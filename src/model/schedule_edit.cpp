/*
 * Turns the schedule dialog's day and dose tables into stored spray schedules and back.
 * scheduleTables copies each fungicide's entries out. checkScheduleTables walks the tables
 * fungicide by fungicide, row by row, and reports only the first fault it meets.
 * commitScheduleTables runs that check before it writes anything, so a refused table leaves the
 * scenario untouched. fastDates and checkFastDose serve the fast dialogs with evenly spaced days
 * and one checked dose.
 */
#include "model/schedule_edit.h"

#include "model/checks.h"
#include "model/lists.h"
#include "model/parameters.h"
#include "model/scenario.h"

namespace sporavel {

const char* const kFastDatesMessage =
    " You have entered a text string which cannot be converted to a legal value for the corresponding variable.";

namespace {

// Inclusive upper bound for both the first day and the interval that fastDatesAccepted lets
// through; fastDates itself applies no bound.
constexpr int kLatestFastDay = 366;

// A row that the schedule keeps as an entry (normalizeSchedule empties the others).
bool isEntry(const ScheduleRow& row) { return row.day != 0 && row.dose != 0.0; }

// Rows are shown 1-based: index 0 is named "row 1".
std::string rowName(int row) { return "row " + std::to_string(row + 1); }

ScheduleFault fault(int f, int row, bool dose, std::string message) { return {f, row, dose, std::move(message)}; }

}  // namespace

ScheduleTables scheduleTables(const Scenario& s) {
    ScheduleTables tables;
    for (int f = 1; f <= kRealFungicides; ++f)
        for (int r = 0; r < kScheduleEntries; ++r) {
            // Fungicide records are indexed from 1 here, so table f - 1 holds fungicide f.
            const ScheduleEntry& e = s.fungicides[f].schedule[r];
            tables[f - 1][r] = {e.day, e.dose};
        }
    return tables;
}

ScheduleFault checkScheduleTables(const Scenario& s, const ScheduleTables& tables) {
    for (int f = 1; f <= kRealFungicides; ++f) {
        const ScheduleTable& t = tables[f - 1];
        const std::string of = " of the " + fungicideShownName(s, f) + " schedule";
        for (int r = 0; r < kScheduleEntries; ++r) {
            const ScheduleRow& row = t[r];
            // The dose is checked before isEntry, so even a row that will stay empty is refused
            // when checkValue rejects its dose.
            std::string message = checkValue("dose", "The dose in " + rowName(r) + of, row.dose);
            if (!message.empty()) return fault(f, r, true, std::move(message));
            // A row with day 0 or dose 0 skips the day checks, and later rows are never compared
            // with it.
            if (!isEntry(row)) continue;
            if (row.day < 0)
                return fault(f, r, false,
                             "The day in " + rowName(r) + of +
                                 " is negative.\nEnter a day of 1 or later, or 0 to leave the row empty.");
            // Only earlier entries are compared, so the fault names the second occurrence: day 5
            // in row 2 and in row 7 reports row 7.
            for (int earlier = 0; earlier < r; ++earlier) {
                if (!isEntry(t[earlier]) || t[earlier].day != row.day) continue;
                return fault(f, r, false,
                             "Day " + std::to_string(row.day) + " stands in " + rowName(earlier) + " and in " +
                                 rowName(r) + of + ".\nA day can be scheduled only once.");
            }
        }
    }
    return {};
}

ScheduleFault commitScheduleTables(Scenario& s, const ScheduleTables& tables, UserInterface& tell) {
    ScheduleFault problem = checkScheduleTables(s, tables);
    if (problem) return problem;
    for (int f = 1; f <= kRealFungicides; ++f) {
        auto& schedule = s.fungicides[f].schedule;
        for (int r = 0; r < kScheduleEntries; ++r) {
            const ScheduleRow& row = tables[f - 1][r];
            schedule[r].day = truncToInt16(row.day);
            // A dose survives only with a nonzero stored day; a row with a day but dose 0 keeps
            // its day here and is emptied by normalizeSchedule.
            schedule[r].dose = schedule[r].day != 0 ? row.dose : 0.0;
        }
        normalizeSchedule(s, f);
    }
    // The dialog is offered only between seasons, where the season set-up
    // does both; a season in progress must not keep markers of old days.
    if (s.seasonInProgress) {
        // Each fungicide's next-spray position is brought up to date before rebuildSprayList reads
        // the schedules.
        for (int f = 1; f <= kRealFungicides; ++f) updateNextSpray(s, f);
        rebuildSprayList(s, tell);
    }
    return {};
}

// Both bounds are inclusive: 0 and 366 pass, -1 and 367 fail.
bool fastDatesAccepted(int first, int interval) {
    return first >= 0 && first <= kLatestFastDay && interval >= 0 && interval <= kLatestFastDay;
}

std::array<int, kScheduleEntries> fastDates(int first, int interval, int seasonLength) {
    std::array<int, kScheduleEntries> days{};
    // An interval of 0 would put the same day in every row, which the table check refuses as
    // duplicates; all rows are left empty instead.
    if (interval == 0) return days;
    for (int r = 0; r < kScheduleEntries; ++r) {
        // The long long sum cannot overflow for ints. Example: first 10, interval 7, season length
        // 100 gives 10, 17, ..., 94; row 13 would be day 101, so it and every later row become 0.
        const long long day = first + static_cast<long long>(r) * interval;
        days[r] = day >= seasonLength ? 0 : static_cast<int>(day);
    }
    return days;
}

// Uses the same checkValue rule as each row's dose in checkScheduleTables.
std::string checkFastDose(double dose) { return checkValue("dose", "Dose for all applications", dose); }

}  // namespace sporavel
