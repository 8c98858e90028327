// Strategy sweeps: the same scenario run over every combination of a grid of
// parameter values, one result row per combination.
//
// This is the one sweep engine of the program: `sporavel-batch --vary ...`
// and the desktop program's "Compare spray strategies" window both call it,
// so the parameter names, the value syntax, the checks, the result columns
// and the CSV text are the same in both.
//
// A typical caller:
//
//     sweep::Settings settings;
//     settings.years = 15;
//     settings.variations.resize(2);
//     settings.variations[0].name = "select";
//     std::string problem = sweep::parseValues("select", "3/0, 3/1", settings.variations[0].values);
//     settings.variations[1].name = "dose3";
//     if (problem.empty()) problem = sweep::parseValues("dose3", "0.125 to 2 doubling", settings.variations[1].values);
//     if (problem.empty()) problem = sweep::checkSweep(scenario, settings);
//     ...
//     std::atomic<bool> cancel{false};
//     sweep::Control control;
//     control.cancel = &cancel;
//     control.progress = [&](const sweep::Progress& p) { /* post p to the window */ };
//     const sweep::Result result = sweep::run(scenario, settings, control);  // on a worker thread
//     // result.rows for a table or a plot, result.csv() for Export CSV,
//     // sweep::commandLine(settings, {...}) for the same sweep in sporavel-batch.
//
// Everything here is reentrant: no global state, the base scenario is only
// read (every combination runs on its own copy).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/parameters.h"

namespace sporavel {
struct Scenario;
}

namespace sporavel::sweep {

// ---------------------------------------------------------------------------
// The parameters a sweep may vary: the swept rows of the parameter table.

// What a parameter is (model/parameters.h): Real or Whole, a fungicide's
// Dose (every scheduled dose) or Interval (applied every V days from its
// first scheduled day), Select (the pair of sprayed fungicides, A/B) or
// Subpops (4 or 16 tracked subpopulations).
using Kind = ParameterKind;

struct Parameter {
    std::string name;     // as --vary writes it: "latentPeriod", "cost3", "dose3", "select"
    std::string title;    // readable (parameterTitle): "Latent Period", "Dose of Benzimidazole"
    std::string unit;     // "days", "%", "per spray day", ...; empty for plain numbers
    std::string label;    // for a window: "Latent Period, days (latentPeriod)", "Dose of Benzimidazole (dose3)"
    std::string accepts;  // what a value may be: "a whole number from 1 to 999", "4 or 16", ...
    std::string meaning;  // the table's short sentence
    Kind kind = Kind::Real;
    int fungicide = 0;  // 1..4 for fungicide parameters, doses and intervals; else 0
};

// Every parameter, in the order `sporavel-batch --help` lists them, titled
// with the fungicide names of `s`.
std::vector<Parameter> parameters(const Scenario& s);

// The parameter of that name (case matters), or nothing.
std::optional<Parameter> findParameter(std::string_view name, const Scenario& s);

// The names, wrapped to lines of at most 78 characters indented by four
// spaces, each line ending in a newline; for messages and --help.
std::string validNames();

// The value a parameter has in `s`, written as a value of a sweep would be
// ("12", "0.5", "3/1"); a window's starting text. Empty for an interval the
// schedule does not show (fewer than two sprays) and for unknown names.
std::string currentValue(const Scenario& s, std::string_view name);

// ---------------------------------------------------------------------------
// Values.

// One value of a varied parameter.
struct Value {
    double real = 0.0;  // the value as a number; select A/B: 10A + B (so pairs sort as written); subpops: 4 or 16
    int first = 0;      // select: A; subpops: 4 or 16
    int second = 0;     // select: B
    std::string text;   // as written in the output and on the command line
};

struct Variation {
    std::string name;  // a Parameter::name
    std::vector<Value> values;
};

constexpr std::uint64_t kMaxCombinations = 1000000;

// Parses the values of parameter `name` and checks every one (the same rules
// as the dialogs and the start of a season). `text` is a comma-separated
// list whose items are
//   - single values: "0.25", "12", "3/1" (select), "16" (subpops);
//   - evenly spaced ranges, both ends included: "0.125 to 2 in 5 steps"
//     (0.125, 0.59375, 1.0625, 1.53125, 2; values are kept to 12 significant
//     digits, so "0.1 to 1 in 10 steps" gives 0.1, 0.2, ..., 1);
//   - doubling ranges: "0.125 to 2 doubling" (0.125, 0.25, 0.5, 1, 2), each
//     value twice the one before, up to the last value.
// Spaces around items and words are allowed ("0.25, 0.5, 1"). Ranges are for
// numbers; the values of whole-number parameters must come out whole.
// Fills `out` in order and returns an error text, empty when good.
std::string parseValues(std::string_view name, std::string_view text, std::vector<Value>& out);

// Parses the command-line form "NAME=VALUES" (VALUES as parseValues takes
// them). Returns an error text, empty when good; an unknown name lists the
// valid ones.
std::string parseVariation(const std::string& argument, Variation& out);

// ---------------------------------------------------------------------------
// A sweep.

// effective_life: the first season (counted from 1 in this run) at whose end
// resistance to `fungicide` reached `percent` %.
struct Until {
    int fungicide = 1;      // 1..4
    double percent = 50.0;  // 0..100
};

// The most seasons a combination may run.
constexpr int kMaxYears = 30000;

struct Settings {
    int years = 1;                      // seasons per combination, 1..kMaxYears
    std::vector<Variation> variations;  // the first varies slowest
    std::optional<Until> until;
    int jobs = 1;        // threads; 0 or less: one per core. The results do not depend on it.
    int shardIndex = 0;  // run only the combinations whose index is shardIndex modulo shardCount
    int shardCount = 1;
};

// The number of combinations of the grid; kMaxCombinations + 1 when there
// are more than kMaxCombinations.
std::uint64_t combinationCount(const std::vector<Variation>& variations);

// The number of combinations this shard runs.
std::uint64_t shardCombinationCount(const Settings& settings);

// Checks the whole sweep against the starting scenario before anything runs:
// the settings' ranges, unknown names, names varied twice or without values,
// the number of combinations, season lengths the susceptibility profile does
// not cover, what cannot change while a season is in progress, and values
// the model cannot run with. Returns an error text, empty when good.
std::string checkSweep(const Scenario& base, const Settings& settings);

// Sets one parameter of `s` to the one value of `v` (as parseValues read
// it), as the scenario's own value rather than a sweep's: refuses a value that
// cannot change while the season is in progress and a season longer than the
// susceptibility profile, returning the refusal with `s` unchanged; else
// applies it and marks the scenario modified.
std::string applyValue(Scenario& s, const Variation& v);

// Applies the values of combination `index` to a scenario. Changes nothing
// when a variation has an unknown name or no values (checkSweep refuses those).
void applyCombination(Scenario& s, const std::vector<Variation>& variations, std::uint64_t index);

// ---------------------------------------------------------------------------
// Results.

// What one combination's seasons gave.
struct Outcome {
    int yearsRun = 0;          // seasons run
    int outOfControlYear = 0;  // the year the epidemic got out of control; 0: it did not
    int effectiveLife = 0;     // see Until; 0: not reached or no Until
    double totalProfit = 0.0;
    double meanLossPercent = 0.0;             // over the seasons that ended
    std::array<double, 4> finalResistance{};  // % resistant to fungicides 1..4 at the end
    double finalLesions = 0.0;
};

// One finished combination.
struct Row {
    std::uint64_t index = 0;    // the combination's index, the CSV's first column
    std::vector<Value> values;  // its value of every variation, in the settings' order
    Outcome outcome;
    std::string line;  // its exact CSV line, ending in '\n'

    // Column `column` (as columnNames numbers them) as a number, for sorting
    // and plotting: the index, the varied values (Value::real), then the
    // outcome; an unreached effective life is NaN, as are columns past the end.
    double number(std::size_t column) const;
};

// The run ended before its effective life was reached: the epidemic went out
// of control (or its numbers out of range) before resistance reached the
// threshold of settings.until. Such a row's effective life is empty in the
// CSV, like one that was never reached, but it is a failure, not a success.
bool lifeCutShort(const Settings& settings, const Row& row);

// The CSV column names: index, the varied names, years_run,
// out_of_control_year, effective_life, total_profit, mean_loss_percent,
// final_resistance_1..4, final_lesions.
std::vector<std::string> columnNames(const Settings& settings);

// Readable titles of the same columns for a window, with the fungicide names
// of `s`: "Index", the varied parameters' labels, "Seasons Run", ...
std::vector<std::string> columnLabels(const Settings& settings, const Scenario& s);

// The CSV header line, ending in '\n'.
std::string header(const Settings& settings);

// ---------------------------------------------------------------------------
// Running.

struct Progress {
    std::uint64_t combinationsDone = 0;   // finished combinations
    std::uint64_t combinationsTotal = 0;  // combinations this run (this shard) has
    std::uint64_t seasonsDone = 0;        // seasons simulated so far
};

struct Control {
    // Called after every simulated season and every finished combination,
    // from the worker thread that did it (which may be the thread that
    // called run). Calls never overlap (the engine serialises them) and the
    // counts never go down, but the callback holds up every worker while it
    // runs: it must be cheap (copy the figures, post an event, rate-limit any
    // drawing) and must not throw or call run.
    std::function<void(const Progress&)> progress;
    // When set to true (from any thread), no new combination starts and
    // every running one stops before its next season, so run returns within
    // about one season's time (and the sink's time for the rows still held).
    // The result keeps exactly the combinations that had finished, in index
    // order.
    const std::atomic<bool>* cancel = nullptr;
    // Called with the row of every combination as soon as it has finished,
    // in the order they finish (not index order), from the worker thread
    // that ran it; calls never overlap. A window shows rows with it while
    // the sink still gets them in index order. Like progress, it holds up
    // every worker while it runs: copy the row and return.
    std::function<void(const Row&)> finished;
};

struct Summary {
    std::string error;           // checkSweep's refusal; nothing ran
    std::uint64_t total = 0;     // combinations of this run (this shard)
    std::uint64_t finished = 0;  // rows handed to the sink
    std::uint64_t seasons = 0;   // seasons simulated, those of cancelled combinations included
    bool cancelled = false;      // stopped by Control::cancel before every combination had finished
    bool sinkStopped = false;    // the sink answered false
};

// Finished rows held back at most, while they wait for an earlier
// combination: a worker that gets this far ahead of the oldest unfinished
// combination waits for it.
constexpr std::uint64_t kMaxHeldRows = 4096;

// Runs the sweep, checking it first (Summary::error). The workers start once
// and take one combination after another (with one job the combinations run
// on the calling thread). The row of a finished combination goes to `sink`
// on the calling thread, in index order, as soon as every earlier
// combination has finished (at most kMaxHeldRows rows are held at once), so
// the sink can show rows while the sweep runs; it may run while a worker is
// in a progress call. A false answer stops the sweep: no combination starts
// and the running ones stop before their next season. Rethrows on the
// calling thread what a worker threw (std::bad_alloc), once the other
// workers have stopped.
Summary run(const Scenario& base, const Settings& settings, const Control& control,
            const std::function<bool(Row&&)>& sink);

struct Result {
    std::string error;                 // as Summary::error
    Settings settings;                 // the sweep's
    std::vector<std::string> columns;  // columnNames
    std::vector<std::string> labels;   // columnLabels, with the starting scenario's fungicide names
    std::string header;                // the CSV header line
    std::vector<Row> rows;             // the finished combinations, in index order (or as add got them)
    std::uint64_t total = 0;           // combinations of this run (this shard)
    std::uint64_t seasons = 0;
    bool cancelled = false;

    // The CSV text: the header and every row's line. For a sweep that was
    // not cancelled it is byte for byte the file `sporavel-batch --sweep-csv`
    // writes for the same settings and scenario.
    std::string csv() const;
    // The row of combination `index`, or null when it did not finish.
    const Row* find(std::uint64_t index) const;
    // Adds a row that may come out of index order (Control::finished);
    // find and csv still go by the combination's index.
    void add(Row row);
    // Puts the rows in index order (after rows came through add).
    void sortRows();

    // Where add put the row of each combination (kNoRow: not finished);
    // empty while the rows are in index order.
    static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
    std::vector<std::size_t> positions;
};

// The result of a sweep before any row: its settings, columns, labels,
// header and total (this shard's combinations). A window that gathers the
// rows itself as they come starts from it.
Result emptyResult(const Scenario& base, const Settings& settings);

// Runs the sweep and keeps every row (a million combinations need a few
// hundred megabytes; the streaming run above does not keep them).
Result run(const Scenario& base, const Settings& settings, const Control& control = {});

// ---------------------------------------------------------------------------
// The same sweep on the command line.

struct CommandOptions {
    std::string program = "sporavel-batch";
    std::string scenarioPath;  // the saved season file the sweep starts from; empty: the built-in defaults
    std::string csvPath;       // --sweep-csv; empty: standard output
    bool withJobs = false;     // write --jobs (the results do not depend on it)
};

// The sporavel-batch command line of the sweep, its words quoted for a POSIX
// shell, so that running it gives the same lines as run(). Every value is
// written out (a range is written as the values it gave). The scenario file
// must hold the scenario the sweep started from.
std::string commandLine(const Settings& settings, const CommandOptions& options = {});

// One word quoted for a POSIX shell: left as it is when it holds only
// letters, digits and _@%+=:,./- (and is not empty), else in single quotes.
std::string shellQuote(std::string_view word);

}  // namespace sporavel::sweep
