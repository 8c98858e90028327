// The document: the scenario the application works on, and what the
// application keeps about it beside the model (the file it came from, the
// report being written, the help topic, the chart's scroll position, the
// user interface to tell about changes).
//
// A Scenario is a plain value: copying it copies the model and nothing else,
// so a copy may go to another thread (a sweep's worker, a comparison, a
// Python caller). A Document is owned by one front end and used on its
// thread only. The commands that talk to the user (Run/Continue, the run
// step, Open, Save, the log) take a Document; the model's rules take a
// Scenario.
#pragma once

#include <cstdint>
#include <string>

#include "model/commands.h"
#include "model/scenario.h"

namespace sporavel {

class UserInterface;

// The plain-text report being written.
struct LogState {
    bool active = false;         // a log file is set
    std::string path;            // resolved path of the log file
    bool headerWritten = false;  // the season's header is in the log
    bool writeFailed = false;    // a write to the log failed since logging started
    bool failureReported = false;
    void* handle = nullptr;  // the open file during a run (report/log.cpp owns it)
};

struct Document {
    Scenario scenario;

    // The help topic F1 shows, and the one of the season's state that it
    // returns to after a menu item's own.
    int helpContext = topic::kNoSeason;
    int baseHelpContext = topic::kNoSeason;
    std::int16_t scrollDay = 0;  // the chart's day-scroll position
    std::string documentPath;    // the file's name as the user gave it
    std::string resolvedPath;    // the file's absolute path
    std::string documentName;    // the title's name: the file name in capitals, or YEAR_n
    LogState log;
    // Raised each time New or Open puts another scenario in place, so that
    // results computed from the one before can tell they are stale.
    std::uint64_t scenarioGeneration = 0;

    // The user interface told about changes; null means a quiet one.
    UserInterface* ui = nullptr;

    Document() = default;
    explicit Document(Scenario s) : scenario(std::move(s)) {}
    // A document is one window's: copying one would share its log and its
    // user interface. Copy its scenario instead.
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
};

}  // namespace sporavel
