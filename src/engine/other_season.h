// Another saved season file's season, for comparison with the open one: its
// day records, had on a scenario of its own without touching the open one.
// report/comparison.h puts them beside the open season's in one table.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "model/scenario.h"

namespace sporavel {

// Where the other season's day records come from.
enum class OtherSeasonSource {
    Saved,      // the file holds a finished season: its records as they are
    Continued,  // the file holds a season in progress: run on to the season's end
    Run,        // the file holds no season: one season run from it
};

struct OtherSeason {
    // The other file's scenario at the end of its season: dayRecords[1] to
    // dayRecords[currentDay] are the season's days (record d is the state at
    // the end of day number d); year, seasonLength, the start date and the
    // fungicides' names describe them.
    // None when the file could not be read or its season could not be run.
    std::optional<Scenario> season;
    // Why there is no season: the loader's message for a file that cannot be
    // read (the same text the Open command shows), or the message of a
    // season that cannot start. Empty when there is a season.
    std::string message;
    OtherSeasonSource source = OtherSeasonSource::Saved;

    // The season's day records 1..currentDay (empty without a season).
    std::span<const DayRecord> days() const;
};

// Reads the saved season file at `resolvedPath` into a scenario of its own
// (the built-in defaults overwritten by the file, as `sporavel-batch` reads
// one) and, with a quiet user interface and no log, runs the engine on it:
// a season in progress to its end, or one season (as Run/Continue does,
// answering No between seasons) when the file holds none. So the days are
// those `sporavel-batch --csv` writes for the file. `documentPath` is the
// name as the user gave it, used in messages (empty: `resolvedPath`).
// Nothing is shared with any open scenario, and the file is only read.
OtherSeason loadOtherSeason(const std::string& resolvedPath, const std::string& documentPath = {});

}  // namespace sporavel
