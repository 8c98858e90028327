#include "report/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "model/document.h"
#include "model/user_interface.h"
#include "storage/output_file.h"

namespace sporavel::report {

namespace {

// The open log file behind doc.log.handle. A log in a regular file is open only
// during a run and closed between writes otherwise. A log written in place (a
// device, a FIFO, standard output) stays open while logging is active: closing
// a FIFO or a pipe would end its reader's stream.
struct OpenLog {
    std::FILE* file = nullptr;
    bool staysOpen = false;
    bool inRun = false;
};

OpenLog* openLog(Document& doc) { return static_cast<OpenLog*>(doc.log.handle); }

void noteFailure(Document& doc) {
    doc.log.writeFailed = true;
    if (!doc.log.failureReported) {
        doc.log.failureReported = true;
        ui(doc).logWriteFailed(doc.log.path);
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
void closeLog(Document& doc) {
    if (OpenLog* log = openLog(doc)) {
        PipeGuard guard(log);
        const bool ok = std::fclose(log->file) == 0;
        delete log;
        doc.log.handle = nullptr;
        if (!ok) noteFailure(doc);
    }
}

// Appends text to the log: to the open file during a run or when it stays
// open (then at once, outside a run), otherwise by opening the file,
// appending and closing it again.
void append(Document& doc, const std::string& text) {
    if (!doc.log.active) return;
    if (OpenLog* log = openLog(doc)) {
        PipeGuard guard(log);
        bool ok = std::fwrite(text.data(), 1, text.size(), log->file) == text.size();
        if (!log->inRun) ok = std::fflush(log->file) == 0 && ok;
        if (!ok) noteFailure(doc);
        return;
    }
    std::FILE* f = std::fopen(doc.log.path.c_str(), "ab");
    if (!f) {
        noteFailure(doc);
        return;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) noteFailure(doc);
}

// Logging becomes active with `name`, the file left open in `kept` if any.
void activate(Document& doc, const std::string& name, std::FILE* kept) {
    closeLog(doc);
    if (kept) doc.log.handle = new OpenLog{kept, true, false};
    doc.log.active = true;
    doc.log.path = name;
    doc.log.headerWritten = false;
    doc.log.writeFailed = false;
    doc.log.failureReported = false;
    if (doc.scenario.seasonInProgress) writeLogHeader(doc);
}

// A FILE on a descriptor, or null with the descriptor closed.
std::FILE* fileOn(int fd) {
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) ::close(fd);
    return f;
}

}  // namespace

bool startLog(Document& doc, const std::string& path) {
    storage::OutputFile out;
    if (!out.open(path)) return false;
    if (out.inPlace()) {
        std::FILE* kept = fileOn(out.release());
        if (!kept) return false;
        activate(doc, path, kept);
        return true;
    }
    if (!out.commit()) return false;  // the file is now there, empty
    // Later writes open the new file itself: a name such as /dev/stdout
    // would still lead to the file it replaced.
    activate(doc, out.replaced(), nullptr);
    return true;
}

bool startLogOnDescriptor(Document& doc, int descriptor, const std::string& name) {
    std::FILE* kept = fileOn(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    if (!kept) return false;
    activate(doc, name, kept);
    return true;
}

void stopLog(Document& doc) {
    closeLog(doc);
    doc.log.active = false;
    doc.log.headerWritten = false;
}

void writeLogHeader(Document& doc) {
    if (!doc.log.active) return;
    std::string text = headerText(doc.scenario, bannerDateTime());
    if (doc.scenario.seasonInProgress) {
        for (int d = 0; d < doc.scenario.currentDay && d + 1 < static_cast<int>(doc.scenario.dayRecords.size()); ++d)
            text += dayRowText(doc.scenario, d, doc.scenario.dayRecords[d + 1]);
        if (doc.scenario.seasonFinished) text += seasonSummaryText(doc.scenario);
    }
    append(doc, text);
    doc.log.headerWritten = true;
}

void openForRun(Document& doc) {
    if (!doc.log.active) return;
    if (OpenLog* log = openLog(doc)) {
        log->inRun = true;
        return;
    }
    std::FILE* f = std::fopen(doc.log.path.c_str(), "ab");
    if (!f) {
        noteFailure(doc);
        return;
    }
    doc.log.handle = new OpenLog{f, false, true};
}

void closeAfterRun(Document& doc) {
    OpenLog* log = openLog(doc);
    if (!log) return;
    if (!log->staysOpen) {
        closeLog(doc);
        return;
    }
    log->inRun = false;
    PipeGuard guard(log);
    if (std::fflush(log->file) != 0) noteFailure(doc);
}

void writeDayRow(Document& doc, int day, const DayRecord& record) {
    if (doc.log.active) append(doc, dayRowText(doc.scenario, day, record));
}

void writeSeasonSummary(Document& doc) {
    if (doc.log.active) append(doc, seasonSummaryText(doc.scenario));
}

}  // namespace sporavel::report
