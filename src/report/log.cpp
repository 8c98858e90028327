#include "report/log.h"

#include <cstdio>

#include "model/scenario.h"
#include "model/user_interface.h"

namespace sporavel::report {

namespace {

std::FILE* handle(Scenario& s) { return static_cast<std::FILE*>(s.log.handle); }

void noteFailure(Scenario& s) {
    s.log.writeFailed = true;
    if (!s.log.failureReported) {
        s.log.failureReported = true;
        ui(s).logWriteFailed(s, s.log.path);
    }
}

// Appends text to the log: to the open handle during a run, otherwise by
// opening the file, appending and closing it again.
void append(Scenario& s, const std::string& text) {
    if (!s.log.active) return;
    if (std::FILE* f = handle(s)) {
        if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) noteFailure(s);
        return;
    }
    std::FILE* f = std::fopen(s.log.path.c_str(), "ab");
    if (!f) {
        noteFailure(s);
        return;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) noteFailure(s);
}

}  // namespace

bool StartLog(Scenario& s, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fclose(f);
    CloseAfterRun(s);
    s.log.active = true;
    s.log.path = path;
    s.log.headerWritten = false;
    s.log.writeFailed = false;
    s.log.failureReported = false;
    if (s.seasonInProgress) WriteLogHeader(s);
    return true;
}

void StopLog(Scenario& s) {
    CloseAfterRun(s);
    s.log.active = false;
    s.log.headerWritten = false;
}

void WriteLogHeader(Scenario& s) {
    if (!s.log.active) return;
    std::string text = HeaderText(s, BannerDateTime());
    if (s.seasonInProgress) {
        for (int d = 0; d < s.currentDay && d + 1 < static_cast<int>(s.dayRecords.size()); ++d)
            text += DayRowText(s, d, s.dayRecords[d + 1]);
        if (s.seasonFinished) text += SeasonSummaryText(s);
    }
    append(s, text);
    s.log.headerWritten = true;
}

void OpenForRun(Scenario& s) {
    if (!s.log.active || handle(s)) return;
    std::FILE* f = std::fopen(s.log.path.c_str(), "ab");
    if (!f) {
        noteFailure(s);
        return;
    }
    s.log.handle = f;
}

void CloseAfterRun(Scenario& s) {
    if (std::FILE* f = handle(s)) {
        if (std::fclose(f) != 0) noteFailure(s);
        s.log.handle = nullptr;
    }
}

void WriteDayRow(Scenario& s, int day, const DayRecord& record) {
    if (s.log.active) append(s, DayRowText(s, day, record));
}

void WriteSeasonSummary(Scenario& s) {
    if (s.log.active) append(s, SeasonSummaryText(s));
}

}  // namespace sporavel::report
