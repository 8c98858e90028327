#include "report/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "model/scenario.h"
#include "model/user_interface.h"
#include "storage/output_file.h"

namespace sporavel::report {

namespace {

// The open log file behind s.log.handle. A log in a regular file is open only
// during a run and closed between writes otherwise. A log written in place (a
// device, a FIFO, standard output) stays open while logging is active: closing
// a FIFO or a pipe would end its reader's stream.
struct OpenLog {
    std::FILE* file = nullptr;
    bool staysOpen = false;
    bool inRun = false;
};

OpenLog* openLog(Scenario& s) { return static_cast<OpenLog*>(s.log.handle); }

void noteFailure(Scenario& s) {
    s.log.writeFailed = true;
    if (!s.log.failureReported) {
        s.log.failureReported = true;
        ui(s).logWriteFailed(s, s.log.path);
    }
}

// For the writes to a log that stays open, which may be a pipe.
struct PipeGuard {
    explicit PipeGuard(const OpenLog* log) {
        if (log && log->staysOpen) guard.emplace();
    }
    std::optional<storage::BrokenPipeIsAnError> guard;
};

// Closes the log file whatever kind it is.
void closeLog(Scenario& s) {
    if (OpenLog* log = openLog(s)) {
        PipeGuard guard(log);
        const bool ok = std::fclose(log->file) == 0;
        delete log;
        s.log.handle = nullptr;
        if (!ok) noteFailure(s);
    }
}

// Appends text to the log: to the open file during a run or when it stays
// open (then at once, outside a run), otherwise by opening the file,
// appending and closing it again.
void append(Scenario& s, const std::string& text) {
    if (!s.log.active) return;
    if (OpenLog* log = openLog(s)) {
        PipeGuard guard(log);
        bool ok = std::fwrite(text.data(), 1, text.size(), log->file) == text.size();
        if (!log->inRun) ok = std::fflush(log->file) == 0 && ok;
        if (!ok) noteFailure(s);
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

// Logging becomes active with `name`, the file left open in `kept` if any.
void activate(Scenario& s, const std::string& name, std::FILE* kept) {
    closeLog(s);
    if (kept) s.log.handle = new OpenLog{kept, true, false};
    s.log.active = true;
    s.log.path = name;
    s.log.headerWritten = false;
    s.log.writeFailed = false;
    s.log.failureReported = false;
    if (s.seasonInProgress) WriteLogHeader(s);
}

// A FILE on a descriptor, or null with the descriptor closed.
std::FILE* fileOn(int fd) {
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) ::close(fd);
    return f;
}

}  // namespace

bool StartLog(Scenario& s, const std::string& path) {
    storage::OutputFile out;
    if (!out.open(path)) return false;
    if (out.inPlace()) {
        std::FILE* kept = fileOn(out.release());
        if (!kept) return false;
        activate(s, path, kept);
        return true;
    }
    if (!out.commit()) return false;  // the file is now there, empty
    // Later writes open the new file itself: a name such as /dev/stdout
    // would still lead to the file it replaced.
    activate(s, out.replaced(), nullptr);
    return true;
}

bool StartLogOnDescriptor(Scenario& s, int descriptor, const std::string& name) {
    std::FILE* kept = fileOn(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    if (!kept) return false;
    activate(s, name, kept);
    return true;
}

void StopLog(Scenario& s) {
    closeLog(s);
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
    if (!s.log.active) return;
    if (OpenLog* log = openLog(s)) {
        log->inRun = true;
        return;
    }
    std::FILE* f = std::fopen(s.log.path.c_str(), "ab");
    if (!f) {
        noteFailure(s);
        return;
    }
    s.log.handle = new OpenLog{f, false, true};
}

void CloseAfterRun(Scenario& s) {
    OpenLog* log = openLog(s);
    if (!log) return;
    if (!log->staysOpen) {
        closeLog(s);
        return;
    }
    log->inRun = false;
    PipeGuard guard(log);
    if (std::fflush(log->file) != 0) noteFailure(s);
}

void WriteDayRow(Scenario& s, int day, const DayRecord& record) {
    if (s.log.active) append(s, DayRowText(s, day, record));
}

void WriteSeasonSummary(Scenario& s) {
    if (s.log.active) append(s, SeasonSummaryText(s));
}

}  // namespace sporavel::report
