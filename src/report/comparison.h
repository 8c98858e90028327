// The table of the open season's day records beside another season's (see
// engine/other_season.h for reading another saved season file's season).
#pragma once

#include <string>
#include <string_view>

namespace sporavel {
struct Scenario;
}

namespace sporavel::report {

// The day-record table of `current` (see day_records.h) with the columns of
// `other`'s day records appended, their names prefixed with `prefix`. Row n
// holds day number n of both seasons (they are lined up by day of season,
// each keeping its own year and dates in `year`/`date` and the prefixed
// columns); where one season has fewer days its fields are empty. A scenario without a season in progress has no days.
std::string comparisonCsv(const Scenario& current, const Scenario& other, std::string_view prefix = "other_");

}  // namespace sporavel::report
