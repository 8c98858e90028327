// Placeholder formatting; the report layout is filled in with the log writer.
#include "model/scenario.h"
#include "report/log.h"

namespace sporavel::report {

std::string DateTimeText(const std::tm&) { return std::string(28, ' '); }
std::string BannerDateTime() { return std::string(28, ' '); }
std::string HeaderText(const Scenario&, const std::string&) { return {}; }
std::string FungicideCharacteristicsText(const Scenario&, int) { return {}; }
std::string DayRowText(const Scenario&, int, const DayRecord&) { return {}; }
std::string SeasonSummaryText(const Scenario&) { return {}; }

}  // namespace sporavel::report
