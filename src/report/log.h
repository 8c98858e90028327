// The plain-text report appended to the log file, season by season. The
// document keeps the log's state; the texts come from its scenario.
#pragma once

#include <ctime>
#include <string>

#include "model/records.h"

namespace sporavel {
struct Scenario;
struct Document;
}  // namespace sporavel

namespace sporavel::report {

// Starts logging to `path`: the file is created empty (an existing regular
// file is replaced, see storage/output_file.h) and the document's log.path becomes the path
// of that file, at the end of any symbolic links. A device or a FIFO is
// written in place and stays open until logging stops. If a season is in
// progress its header is written at once. Returns false, changing nothing,
// when the file cannot be created.
bool startLog(Document& d, const std::string& path);
// Starts logging to an open descriptor (standard output), written in place;
// `name` stands for it in messages. The descriptor itself stays open.
bool startLogOnDescriptor(Document& d, int descriptor, const std::string& name);
// Stops logging; the file is left as it is.
void stopLog(Document& d);
// Writes the season's header, its rows so far and, if finished, its summary.
void writeLogHeader(Document& d);

// Used by the run step: the log stays open from the start of a run to its end.
void openForRun(Document& d);
void closeAfterRun(Document& d);
void writeDayRow(Document& d, int day, const DayRecord& record);
void writeSeasonSummary(Document& d);

// The formatted pieces of the report, CR LF line ends.
std::string dateTimeText(const std::tm& local);
// The banner's date-and-time text: SOURCE_DATE_EPOCH when it is set, else now.
std::string bannerDateTime();
std::string headerText(const Scenario& s, const std::string& dateTime);
std::string fungicideCharacteristicsText(const Scenario& s, int f);
std::string dayRowText(const Scenario& s, int day, const DayRecord& record);
std::string seasonSummaryText(const Scenario& s);

}  // namespace sporavel::report
