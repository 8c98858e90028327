// The season history: one entry per simulated year, from the scenario's
// yearly summary records, and its CSV table (`sporavel-batch --history-csv`).
//
// The summary list runs newest first; the history runs oldest first. Works
// the same for summaries of seasons run now and of a loaded saved season file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/records.h"

namespace sporavel {
struct Scenario;
}

namespace sporavel::report {

// How a year's season ended.
enum class SeasonEnd {
    Normal,        // ended normally: its summary holds the year's values
    OutOfControl,  // ended with the epidemic out of control: the values of its last day and its money
    NotEnded,      // did not end (it never ran, or its numbers left the computable range): no values
    InProgress,    // the current season, still running: no values yet
};

// Resistance to one tracked fungicide at the end of a season.
struct TrackedResistance {
    std::string name;      // the fungicide's name, without leading or trailing blanks
    double percent = 0.0;  // % of the pathogen resistant to it
};

// The end-of-season values of a season that ended normally or out of control.
struct SeasonValues {
    double lossPercent = 0.0;  // % crop loss
    double lesions = 0.0;      // sporulating plus removed lesions
    double profit = 0.0;       // negative: a net loss
    // The fungicides tracked that season, in the summary's slot order: in
    // 16-subpopulation mode fungicides 1 to 4, in 4-subpopulation mode the
    // selected fungicides other than "None".
    std::vector<TrackedResistance> resistance;
};

struct HistoryYear {
    int year = 0;
    SeasonEnd end = SeasonEnd::Normal;
    // Present exactly when end is Normal or OutOfControl; a gap year has no
    // values (not zeros).
    std::optional<SeasonValues> values;

    bool gap() const { return !values.has_value(); }
};

// A fungicide's name as the history keeps it: the name field without blanks
// at either end (its bytes as the field holds them, Windows-1252).
std::string historyName(const Name& field);

// The years of the scenario's summaries, oldest first.
//
// A summary record that stayed all zero belongs to a season that did not end
// normally. Its year is taken from the scenario when it is the current
// season's record, else it is the year after the one before it. The newest
// record is the current season's while a season is in progress: all zero, it
// is InProgress while the season runs; once the season is finished it is
// OutOfControl when the epidemic got out of control (its values are the
// season's last day record, its money and the resistance of the fungicides
// tracked, as a normal end would have summed them up) and NotEnded when the
// season was stopped with numbers out of range. An all-zero newest record
// while no season is in progress belongs to no season (the one empty record
// of a new scenario, or a season that could not start) and is left out.
std::vector<HistoryYear> seasonHistory(const Scenario& s);

// True when the scenario's season is finished and ended with the epidemic out
// of control (the inoculum carried over reached the limit), as the season end
// leaves it and a saved season file keeps it.
bool endedOutOfControl(const Scenario& s);

// The profit of the years up to and including index `last` that have values,
// and how many they are: the long-term total the examples quote.
struct ProfitTotal {
    double profit = 0.0;
    int seasons = 0;
};
ProfitTotal totalProfit(const std::vector<HistoryYear>& history, int last);

// The header line of the history table, with its line end. Every tracked
// fungicide has a name and a resistance column; four pairs, the unused ones
// left empty.
extern const char kHistoryCsvHeader[];

// The history table: the header, then one line per year, oldest first:
// year, season ("ended", "out_of_control", "not_ended" or "in_progress"),
// loss_percent, lesions, profit and the four fungicide name / resistance
// pairs. A gap year has empty value fields. Reals are written as the day-record table writes
// them (their shortest form that reads back the same); a name that holds a
// comma, a quote or a line break is quoted, its quotes doubled. Lines end in LF.
std::string historyCsv(const std::vector<HistoryYear>& history);
std::string historyCsv(const Scenario& s);

// The CSV text of a season end ("ended", "out_of_control", "not_ended", "in_progress").
const char* seasonEndText(SeasonEnd end);

}  // namespace sporavel::report
