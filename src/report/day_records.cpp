/*
 * Writes day records as CSV rows, one per record. Each row holds the scenario's year, the record
 * index as the day, its month-day date, and then the record's reals in header order.
 */
#include "report/day_records.h"

#include <algorithm>

#include "model/dates.h"
#include "model/scenario.h"
#include "storage/text_output.h"

namespace sporavel::report {

const char kDayRecordsCsvHeader[] =
    "year,day,date,susceptibility,lesions,loss_percent,residue_1,residue_2,residue_3,residue_4,"
    "resistance_1,resistance_2,resistance_3,resistance_4\n";

void appendDayRecordsCsv(std::string& csv, const Scenario& s, int fromRecord, int toRecord) {
    std::string date;
    // toRecord is clamped to the last existing record and fromRecord to 0; with no records the
    // loop does not run.
    toRecord = std::min<int>(toRecord, static_cast<int>(s.dayRecords.size()) - 1);
    for (int r = std::max(fromRecord, 0); r <= toRecord; ++r) {
        const DayRecord& rec = s.dayRecords[r];
        formatSeasonDate(s, r, date, DateMonthDay);
        csv += std::to_string(s.year);
        csv += ',';
        csv += std::to_string(r);
        csv += ',';
        csv += date;
        for (double v : {rec.susceptibility, rec.lesions, rec.lossPercent}) {
            csv += ',';
            storage::appendShortest(csv, v);
        }
        for (double v : rec.residue) {
            csv += ',';
            storage::appendShortest(csv, v);
        }
        for (double v : rec.resistance) {
            csv += ',';
            storage::appendShortest(csv, v);
        }
        csv += '\n';
    }
}

std::string dayRecordsCsv(const Scenario& s) {
    std::string csv = kDayRecordsCsvHeader;
    // Only records 1..currentDay are written, so record 0 is left out; a scenario without a season
    // in progress yields the header alone.
    if (s.seasonInProgress) appendDayRecordsCsv(csv, s, 1, s.currentDay);
    return csv;
}

}  // namespace sporavel::report
