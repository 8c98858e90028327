#include "report/day_records.h"

#include <algorithm>
#include <charconv>

#include "model/dates.h"
#include "model/scenario.h"

namespace sporavel::report {

const char kDayRecordsCsvHeader[] =
    "year,day,date,susceptibility,lesions,loss_percent,residue_1,residue_2,residue_3,residue_4,"
    "resistance_1,resistance_2,resistance_3,resistance_4\n";

void AppendCsvReal(std::string& text, double v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    text.append(buf, ec == std::errc() ? p : buf);
}

void AppendDayRecordsCsv(std::string& csv, const Scenario& s, int fromRecord, int toRecord) {
    std::string date;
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
            AppendCsvReal(csv, v);
        }
        for (double v : rec.residue) {
            csv += ',';
            AppendCsvReal(csv, v);
        }
        for (double v : rec.resistance) {
            csv += ',';
            AppendCsvReal(csv, v);
        }
        csv += '\n';
    }
}

std::string DayRecordsCsv(const Scenario& s) {
    std::string csv = kDayRecordsCsvHeader;
    if (s.seasonInProgress) AppendDayRecordsCsv(csv, s, 1, s.currentDay);
    return csv;
}

}  // namespace sporavel::report
