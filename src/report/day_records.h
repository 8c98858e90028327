// The day records of a season as CSV: one line a simulated day, the table
// that `sporavel-batch --csv` writes and the desktop program exports.
#pragma once

#include <string>

namespace sporavel {
struct Scenario;
}

namespace sporavel::report {

// The header line, with its line end.
extern const char kDayRecordsCsvHeader[];

// Appends the lines of day records fromRecord..toRecord (record r is the
// state at the end of day number r). Reals are written as every table writes
// them (storage::appendShortest).
void appendDayRecordsCsv(std::string& csv, const Scenario& s, int fromRecord, int toRecord);

// The header and every day simulated so far in the season.
std::string dayRecordsCsv(const Scenario& s);

}  // namespace sporavel::report
