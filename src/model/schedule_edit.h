// Edits of the spray schedules made in the schedule dialog and its fast
// dates and fast doses helpers: storing the dialog's table, the checks that
// keep a schedule runnable, and the evenly spaced days and the one dose that
// the fast dialogs write into the table.
#pragma once

#include <array>
#include <string>

#include "model/records.h"

namespace sporavel {

class UserInterface;

struct Scenario;

// One row of the schedule dialog's table, as read from its day and dose fields.
struct ScheduleRow {
    int day = 0;
    double dose = 0.0;
};
using ScheduleTable = std::array<ScheduleRow, kScheduleEntries>;
// The tables of fungicides 1..4 (index 0 is fungicide 1).
using ScheduleTables = std::array<ScheduleTable, kRealFungicides>;

// The rows of the four schedules as they stand.
ScheduleTables scheduleTables(const Scenario& s);

// A row of the table that cannot be stored.
struct ScheduleFault {
    int fungicide = 0;       // 1..4; 0 when the tables are fine
    int row = -1;            // 0..19
    bool doseField = false;  // the dose (not the day) is at fault
    std::string message;     // names the fungicide and the row
    explicit operator bool() const { return fungicide != 0; }
};

// The first row that cannot be stored, fungicide by fungicide and row by row:
// a dose that is not finite, a negative day, or a day that an earlier row of
// the same fungicide already holds. Only rows that become entries (a day and
// a dose other than 0) are checked for their day: rows of day 0 stay empty.
ScheduleFault checkScheduleTables(const Scenario& s, const ScheduleTables& tables);

// OK of the schedule dialog: when the tables pass the check, every row r of
// fungicide f becomes entry r (its dose 0.0 where the day is 0) and each
// schedule is put in order with normalizeSchedule; equal days are not merged
// (the check refuses them). The next-spray index and the spray list are left
// to the next season set-up, except while a season is in progress, when both
// are brought in line at once. A fault is returned and nothing is stored.
ScheduleFault commitScheduleTables(Scenario& s, const ScheduleTables& tables, UserInterface& tell);

// --- Fast dates ---

// The message for a first day or an interval outside 0..366.
extern const char* const kFastDatesMessage;
// True when both lie in 0..366.
bool fastDatesAccepted(int first, int interval);
// The twenty days first + r * interval (all 0 when the interval is 0). A day
// at or beyond the season's end would never be sprayed: its row is left
// empty (day 0).
std::array<int, kScheduleEntries> fastDates(int first, int interval, int seasonLength);

// --- Fast doses ---

// Empty when `dose` can go into every row; else the message (a dose that is
// not finite is refused).
std::string checkFastDose(double dose);

}  // namespace sporavel
