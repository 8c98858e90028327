/*
 * Runs a farm-disease scenario from the command line in one of four modes: print help, print the
 * parameter table, run a parameter sweep, or run seasons and write the requested outputs. `run`
 * parses the arguments into `Options` and loads the scenario into a `Document` whose `BatchUi`
 * sends every message to the error stream. It applies `--select` and `--subpops` only when no
 * season is in progress, then hands off to `runSweep` or `runSeasons`. Day records are gathered
 * while the seasons run, and the files are written only afterwards. A failed write turns any other
 * outcome into `kBadInput`.
 */
#include "batch/batch.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/season.h"
#include "engine/seasons.h"
#include "engine/sweep.h"
#include "engine/sweep_progress.h"
#include "model/checks.h"
#include "model/dates.h"
#include "model/defaults.h"
#include "model/document.h"
#include "model/parameters.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "report/day_records.h"
#include "report/history.h"
#include "report/log.h"
#include "storage/output_file.h"
#include "storage/season_file.h"
#include "storage/text_output.h"

namespace sporavel::batch {

namespace {

// Printed after every argument error, and before the help text when `--help` is given.
const char* const kUsage =
    "usage: sporavel-batch [--years N] [--to-day D] [--select A,B] [--subpops 4|16] [--csv FILE]\n"
    "                      [--history-csv FILE] [--log FILE] [--save FILE] [SCENARIO.SSN]\n"
    "       sporavel-batch --years N --vary NAME=V1,V2,... [--vary NAME=...] [--until F:PCT] [--sweep-csv FILE]\n"
    "                      [--jobs J] [--shard K/M] [--select A,B] [--subpops 4|16] [SCENARIO.SSN]\n"
    "       sporavel-batch --list-parameters\n";

// The `%NAMES%` marker must appear exactly once: `run` replaces the seven characters at its
// position with `sweep::validNames()`, and if the marker were missing, `find` would give npos and
// `replace` would throw `std::out_of_range`.
const char* const kHelp =
    "Runs seasons of a Sporavel scenario without a user interface.\n"
    "\n"
    "  --years N       run N seasons (default 1); a season in progress is finished first;\n"
    "                  0 runs none: the outputs are those of SCENARIO.SSN as it is\n"
    "  --to-day D      the last season runs only until day D and stays in progress\n"
    "                  unless D reaches the season's length\n"
    "  --select A,B    the two sprayed fungicides (0..4 each, 0 = none; \"3\" means 3,0)\n"
    "  --subpops 4|16  track 4 subpopulations (the two selected fungicides) or 16 (all four)\n"
    "  --csv FILE      write one line per simulated day\n"
    "  --history-csv FILE  after the run, write one line per year of the scenario's history:\n"
    "                  year, season (ended, out_of_control, not_ended or in_progress),\n"
    "                  loss_percent, lesions, profit and fungicide_1..4 with resistance_1..4\n"
    "                  at the season's end (out_of_control: on its last day; empty for a\n"
    "                  season that did not end or is still running)\n"
    "  --log FILE      write the plain-text report to FILE\n"
    "  --save FILE     write the final scenario as a saved season file\n"
    "  SCENARIO.SSN    start from this saved season file instead of the built-in defaults\n"
    "  A FILE of - is standard output (the lines about the seasons then go to standard error);\n"
    "  a SCENARIO.SSN of - is standard input.\n"
    "\n"
    "Sweeps run every combination of the --vary values (the first --vary varies slowest)\n"
    "from the same scenario and write one CSV line per combination:\n"
    "  --vary NAME=V1,V2,...  a parameter and its values; NAME is one of\n"
    "%NAMES%"
    "                  dose3: every scheduled dose of fungicide 3; interval3: applications of\n"
    "                  fungicide 3 every V days from its first scheduled day; select: pairs A/B;\n"
    "                  subpops: 4 or 16. A value may also be a range of numbers:\n"
    "                  \"0.125 to 2 in 5 steps\" (evenly spaced) or \"0.125 to 2 doubling\"\n"
    "  --until F:PCT   effective_life: the first season at whose end resistance to fungicide F\n"
    "                  reached PCT %\n"
    "  --sweep-csv FILE  write the lines to FILE instead of standard output\n"
    "  --jobs J        threads (default: the number of cores); the output does not depend on J\n"
    "  --shard K/M     run only the combinations whose index is K modulo M\n"
    "\n"
    "  --list-parameters  print every parameter a user can set, a header line and then one\n"
    "                  line per name, its fields separated by tabs: name, label (with the\n"
    "                  built-in fungicide names), unit, accepted range, vary (yes when --vary\n"
    "                  takes it) and meaning\n"
    "\n"
    "Exit status: 0 success, 2 bad usage, unreadable input or an output that could not be\n"
    "written, 3 epidemic out of control, 4 a season stopped because its numbers left the\n"
    "range the model can compute (\"Numbers out of range on day N.\" on standard error).\n";

// One line of a message box text.
std::string oneLine(const std::string& text) {
    // Each newline becomes one space, and only when the line so far is non-empty and does not
    // already end in a space; trailing spaces are trimmed at the end. For example, "A\n\nB " gives
    // "A B".
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The batch runner's user interface: messages go to standard error, every
// question is answered as a user running seasons one after another would.
class BatchUi : public UserInterface {
public:
    explicit BatchUi(std::ostream& err) : err_(err) {}
    // The title and the icon are ignored, so every message reaches the error stream as a single
    // line.
    void message(const std::string& text, const std::string&, MessageIcon) override { err_ << oneLine(text) << '\n'; }
    void logWriteFailed(const std::string& path) override {
        // `run` reads this flag after stopping the log, so a report that could not be written
        // makes the exit status `kBadInput`.
        logFailed = true;
        err_ << "Cannot write the report to " << path << '\n';
    }
    bool logFailed = false;

private:
    std::ostream& err_;
};

// Filled in by `parse`. An empty optional or an empty string means the option was not given,
// because `parse` rejects empty file names.
struct Options {
    int years = 1;
    std::optional<int> toDay;
    std::optional<std::pair<int, int>> select;
    std::optional<int> subpops;
    // A file name of "-" stands for standard output, and `scenario` "-" stands for standard input.
    std::string csv, historyCsv, log, save, scenario;
    bool help = false;
    bool listParameters = false;
    // Sweeps.
    std::vector<sweep::Variation> variations;
    std::optional<std::pair<int, double>> until;
    std::string sweepCsv;
    std::optional<int> jobs;
    std::optional<std::pair<int, int>> shard;
    // Sweep mode depends only on whether at least one `--vary` was given.
    bool sweeping() const { return !variations.empty(); }
};

// The whole text must be a number with nothing before or after it: `from_chars` rejects a leading
// '+' or a blank, and "12a" or an empty text fails. On failure, `value` is left unchanged.
bool parseInt(const std::string& text, int lo, int hi, int& value) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || v < lo || v > hi) return false;
    value = v;
    return true;
}

// Accepts any form that `from_chars` reads as a double, so "1e2" gives 100. A NaN fails the `v >=
// 0.0` test and is rejected.
bool parsePercent(const std::string& text, double& v) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    return !text.empty() && ec == std::errc() && p == end && v >= 0.0 && v <= 100.0;
}

// Returns an error text, or empty when the arguments are good.
std::string parse(int argc, char** argv, Options& o) {
    // A repeated option overwrites the earlier one, except `--vary`, whose values accumulate.
    // Parsing stops at the first error.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument as this option's value by advancing `i`. It returns false
        // when no argument is left.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--list-parameters") {
            o.listParameters = true;
        } else if (arg == "--years") {
            if (!value(v) || !parseInt(v, 0, sweep::kMaxYears, o.years))
                return "--years needs a whole number from 0 to " + std::to_string(sweep::kMaxYears);
        } else if (arg == "--to-day") {
            int d = 0;
            if (!value(v) || !parseInt(v, 0, 1000, d)) return "--to-day needs a day number from 0 to 1000";
            o.toDay = d;
        } else if (arg == "--select") {
            if (!value(v)) return "--select needs A,B";
            // Without a comma, `substr(0, npos)` takes the whole text and the second number
            // defaults to "0", so "3" gives (3,0). "3,1,2" fails because "1,2" is not a number.
            const auto comma = v.find(',');
            int a = 0, b = 0;
            const std::string first = v.substr(0, comma);
            const std::string second = comma == std::string::npos ? "0" : v.substr(comma + 1);
            if (!parseInt(first, 0, 4, a) || !parseInt(second, 0, 4, b))
                return "--select needs one or two fungicide numbers from 0 to 4, as A,B";
            o.select = std::make_pair(a, b);
        } else if (arg == "--subpops") {
            int n = 0;
            // The range check alone would allow 5 to 15, so the test for exactly 4 or 16 is needed
            // as well.
            if (!value(v) || !parseInt(v, 4, 16, n) || (n != 4 && n != 16)) return "--subpops needs 4 or 16";
            o.subpops = n;
        } else if (arg == "--csv") {
            if (!value(o.csv) || o.csv.empty()) return "--csv needs a file name";
        } else if (arg == "--history-csv") {
            if (!value(o.historyCsv) || o.historyCsv.empty()) return "--history-csv needs a file name";
        } else if (arg == "--log") {
            if (!value(o.log) || o.log.empty()) return "--log needs a file name";
        } else if (arg == "--save") {
            if (!value(o.save) || o.save.empty()) return "--save needs a file name";
        } else if (arg == "--vary") {
            if (!value(v)) return "--vary needs NAME=V1,V2,...";
            sweep::Variation variation;
            if (std::string problem = sweep::parseVariation(v, variation); !problem.empty()) return problem;
            o.variations.push_back(std::move(variation));
        } else if (arg == "--until") {
            // If the value is missing, `colon` stays npos and the same error is returned. For
            // example, "2:50" gives fungicide 2 and 50 %.
            const auto colon = value(v) ? v.find(':') : std::string::npos;
            int f = 0;
            double pct = 0;
            if (colon == std::string::npos || !parseInt(v.substr(0, colon), 1, 4, f) ||
                !parsePercent(v.substr(colon + 1), pct))
                return "--until needs F:PCT, a fungicide from 1 to 4 and a percentage from 0 to 100";
            o.until = std::make_pair(f, pct);
        } else if (arg == "--sweep-csv") {
            if (!value(o.sweepCsv) || o.sweepCsv.empty()) return "--sweep-csv needs a file name";
        } else if (arg == "--jobs") {
            int j = 0;
            if (!value(v) || !parseInt(v, 1, 1024, j)) return "--jobs needs a number of threads from 1 to 1024";
            o.jobs = j;
        } else if (arg == "--shard") {
            const auto slash = value(v) ? v.find('/') : std::string::npos;
            int k = 0, m = 0;
            // M is parsed first so that K's upper bound M-1 is known. "3/4" gives M 4 and K 3,
            // while "4/4" fails.
            if (slash == std::string::npos || !parseInt(v.substr(slash + 1), 1, 1000000, m) ||
                !parseInt(v.substr(0, slash), 0, m - 1, k))
                return "--shard needs K/M with M from 1 to 1000000 and K from 0 to M-1";
            o.shard = std::make_pair(k, m);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + arg;
        } else {
            if (!o.scenario.empty()) return "only one saved season file may be given";
            o.scenario = arg;
        }
    }
    // These combined checks run after all arguments are read, so the order of the options does not
    // matter.
    if (o.years == 0 && (o.toDay || o.select || o.subpops))
        return "--to-day, --select and --subpops need a season to run: --years 0 runs none";
    if (o.sweeping()) {
        if (o.years == 0) return "--vary needs --years of at least 1";
        // Sweep lines are the only output a sweep writes. The per-season outputs would have no
        // single run to describe.
        if (o.toDay || !o.csv.empty() || !o.historyCsv.empty() || !o.log.empty() || !o.save.empty())
            return "--to-day, --csv, --history-csv, --log and --save do not go with --vary";
    } else if (o.until || !o.sweepCsv.empty() || o.jobs || o.shard) {
        return "--until, --sweep-csv, --jobs and --shard need --vary";
    }
    return {};
}

// Runs the sweep (checked beforehand) and streams the header and this
// shard's lines to `out` in combination order as they come, and with
// `progress` a progress line to `err`. False when writing failed.
bool streamSweep(const Scenario& base, const sweep::Settings& settings, bool progress, std::ostream& out,
                 std::ostream& err) {
    // The header goes out before any combination runs, so a sweep that stops early still leaves a
    // header.
    out << sweep::header(settings);

    sweep::Control control;
    const auto started = std::chrono::steady_clock::now();
    auto lastReport = started;
    if (progress) {
        // The engine never runs two of these at once.
        control.progress = [&](const sweep::Progress& p) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastReport < std::chrono::milliseconds(250) && p.combinationsDone != p.combinationsTotal) return;
            lastReport = now;
            const double elapsed = std::chrono::duration<double>(now - started).count();
            // Blanks after the line cover the end of a longer one before it.
            err << '\r' << sweep::progressLine(p, sweep::pace(p, settings.years, elapsed)) << "   " << std::flush;
        };
    }
    // The sink returns false once the stream has failed; the engine then stops and sets
    // `summary.sinkStopped`.
    const sweep::Summary summary = sweep::run(base, settings, control, [&](sweep::Row&& row) {
        out << row.line;
        return static_cast<bool>(out);
    });
    // Ends the progress line, which each update rewrites in place with '\r'.
    if (progress) err << "\n";
    if (!summary.error.empty() || summary.sinkStopped) return false;
    out.flush();
    return static_cast<bool>(out);
}

int runSweep(const Scenario& s, const Options& o, std::ostream& out, std::ostream& err, bool errIsTerminal,
             const Descriptors& descriptors) {
    sweep::Settings settings;
    settings.years = o.years;
    settings.variations = o.variations;
    if (o.until) settings.until = sweep::Until{o.until->first, o.until->second};
    // `hardware_concurrency` may return 0, so at least one thread is used.
    settings.jobs = o.jobs ? *o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (o.shard) {
        settings.shardIndex = o.shard->first;
        settings.shardCount = o.shard->second;
    }
    // Checked before anything is written, so a sweep that cannot run leaves no header behind.
    if (std::string problem = sweep::checkSweep(s, settings); !problem.empty()) {
        err << "sporavel-batch: " << problem << '\n';
        return kBadInput;
    }
    // Progress goes to `err` only when it is a terminal, so a redirected error stream receives no
    // '\r' lines.
    if (o.sweepCsv.empty()) return streamSweep(s, settings, errIsTerminal, out, err) ? kSuccess : kBadInput;
    storage::OutputStream file;
    // A failure to open, to stream or to commit is reported through `file.error()`, flattened to
    // one line.
    if (!file.open(o.sweepCsv, descriptors.output) || !streamSweep(s, settings, errIsTerminal, file.stream(), err) ||
        !file.commit()) {
        err << oneLine(file.error()) << '\n';
        return kBadInput;
    }
    return kSuccess;
}

std::string fixed(double v, int decimals) {
    char buf[64];
    // `%.*f` takes the number of decimals from the argument list, so `fixed(3.14159, 2)` gives
    // "3.14".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// One readable line for a finished season.
std::string seasonLine(const Scenario& s) {
    // Gives, for example, "Year 3: loss 1.25 %, lesions 400, profit 10.00", followed by the
    // resistance of each reported fungicide to four decimals.
    std::string line = "Year " + std::to_string(s.year) + ": loss " + fixed(s.damage.lossPercent, 2) + " %, lesions " +
                       fixed(s.totalLesions, 0) + ", profit " + fixed(s.profit, 2);
    // Holds indices into `s.fungicides`. When it is empty, the "resistant:" part is left out.
    const std::vector<int> tracked = reportedFungicides(s);
    if (!tracked.empty()) {
        line += ", resistant:";
        for (std::size_t i = 0; i < tracked.size(); ++i) {
            const auto& f = s.fungicides[tracked[i]];
            line += (i ? ", " : " ") + displayName(f.name) + " " + fixed(f.resistancePercent, 4) + " %";
        }
    }
    return line;
}

// The parameter table for people and scripts: a header line and one line
// per name, tab-separated.
std::string parameterList() {
    // Labels are built from the built-in scenario, so they show the built-in fungicide names
    // whatever scenario is given.
    const Scenario defaults = builtInScenario();
    std::string text = "name\tlabel\tunit\trange\tvary\tmeaning\n";
    for (const ParameterRef& p : listedParameters(false)) {
        text += p.name() + '\t' + parameterTitle(defaults, p) + '\t' + std::string(p.row->unit) + '\t' +
                rangeText(p.row->name) + '\t' + (p.row->swept() ? "yes" : "no") + '\t' + std::string(p.row->meaning) +
                '\n';
    }
    return text;
}

}  // namespace

// Returns the process exit status: `kSuccess`, `kBadInput`, `kOutOfControl` or
// `kNumbersOutOfRange`.
int run(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal,
        const Descriptors& descriptors) {
    Options o;
    if (const std::string problem = parse(argc, argv, o); !problem.empty()) {
        err << "sporavel-batch: " << problem << '\n' << kUsage;
        return kBadInput;
    }
    // Help and the parameter list are handled only after parsing succeeds, so `--help` together
    // with a bad option still reports the error.
    if (o.help) {
        std::string help = kHelp;
        help.replace(help.find("%NAMES%"), 7, sweep::validNames());
        out << kUsage << '\n' << help;
        return kSuccess;
    }
    if (o.listParameters) {
        out << parameterList();
        return kSuccess;
    }

    // Standard output holds nothing but an output sent to it, by "-" or by a
    // name of the same file: the lines about the seasons then go to `err`.
    auto onStandardOutput = [&](const std::string& name) {
        // Also catches a file name that refers to the same file as standard output, so the season
        // lines cannot end up mixed into a data file.
        return name == "-" || (!name.empty() && storage::sameFile(name, descriptors.output));
    };
    const bool dataOnOut = onStandardOutput(o.csv) || onStandardOutput(o.historyCsv) || onStandardOutput(o.log) ||
                           onStandardOutput(o.save) || onStandardOutput(o.sweepCsv);
    std::ostream& seasonLines = dataOnOut ? err : out;
    out.flush();

    BatchUi batchUi(err);
    // Starts from the built-in scenario, which a loaded season file then replaces.
    Document doc(builtInScenario());
    doc.ui = &batchUi;
    Scenario& s = doc.scenario;
    if (!o.scenario.empty()) {
        const bool loaded = o.scenario == "-" ? storage::loadSeasonFromDescriptor(doc, descriptors.input, o.scenario)
                                              : storage::loadSeason(doc, o.scenario, o.scenario);
        // Nothing is written to `err` here, so a failed load prints no second message.
        if (!loaded) return kBadInput;  // the loader has said why
    }

    // The selection and the subpopulations are set up when a season starts;
    // changing them in the middle of one would mix up its subpopulations.
    Scenario chosen = s;
    // The changes are made on a copy so they can be compared with `s` before `s` is touched.
    if (o.select) selectFungicides(chosen, o.select->first, o.select->second);
    if (o.subpops) chosen.subpopulationMode = *o.subpops == 16 ? 1 : 0;
    // A loaded season that is in progress and not finished would keep its subpopulations, so a
    // change of selection or mode is refused rather than applied in the middle of it.
    const bool running = s.seasonInProgress && !s.seasonFinished;
    if (running &&
        (chosen.selectedFungicides != s.selectedFungicides || chosen.subpopulationMode != s.subpopulationMode)) {
        err << "sporavel-batch: " << o.scenario
            << " holds a season in progress; --select and --subpops can change only between seasons\n";
        return kBadInput;
    }
    s.selectedFungicides = chosen.selectedFungicides;
    s.subpopulationMode = chosen.subpopulationMode;

    // The sweep returns before the log and the CSV are set up; `parse` has already rejected those
    // options together with `--vary`.
    if (o.sweeping()) return runSweep(s, o, out, err, errIsTerminal, descriptors);

    if (!o.log.empty()) {
        // A log named "-" is written through the standard-output descriptor.
        const bool started =
            o.log == "-" ? report::startLogOnDescriptor(doc, descriptors.output, o.log) : report::startLog(doc, o.log);
        if (!started) {
            err << "sporavel-batch: cannot create the report file " << o.log << '\n';
            return kBadInput;
        }
    }

    std::string csv;
    // The header is added only when a day CSV was asked for; `write` skips the empty path anyway.
    if (!o.csv.empty()) csv = report::kDayRecordsCsvHeader;

    // Called as the seasons advance. Each call appends the days from `firstRecord` up to the
    // current day, and the readable line appears only for a finished season, so a run stopped by
    // `--to-day` prints none for its last season.
    const SeasonsOutcome outcome = runSeasons(doc, o.years, o.toDay, [&](const Scenario& sc, int firstRecord) {
        if (!o.csv.empty()) report::appendDayRecordsCsv(csv, sc, firstRecord, sc.currentDay);
        if (sc.seasonFinished) seasonLines << seasonLine(sc) << '\n';
    });
    int status = kSuccess;
    // A failed start takes precedence over the other outcomes. `checkScenario` may give no reason,
    // in which case only the general message is printed.
    if (outcome.startFailed) {
        const std::string refused = checkScenario(s);
        err << "sporavel-batch: the season could not be started" << (refused.empty() ? std::string() : ": " + refused)
            << '\n';
        status = kBadInput;
    } else if (outcome.outOfControl) {
        status = kOutOfControl;
    } else if (outcome.numbersOutOfRange) {
        status = kNumbersOutOfRange;
    }

    // An output that was not written is an error even after an epidemic out
    // of control: nothing is left to look as if it had been written.
    bool writeFailed = false;
    // An empty path means the output was not requested and is skipped. A failure is printed and
    // recorded without stopping the remaining outputs.
    auto write = [&](const std::string& path, const std::string& text) {
        std::string error;
        if (path.empty() || storage::writeOutput(path, text, error, descriptors.output)) return;
        err << oneLine(error) << '\n';
        writeFailed = true;
    };
    write(o.csv, csv);
    // Built from `s` after the run, so it includes the years of a loaded scenario's history as
    // well as the new ones.
    if (!o.historyCsv.empty()) write(o.historyCsv, report::historyCsv(s));
    if (!o.save.empty()) {
        const bool saved = o.save == "-" ? storage::saveSeasonToDescriptor(doc, descriptors.output, o.save)
                                         : storage::saveSeason(doc, o.save);
        if (!saved) writeFailed = true;
    }
    // The log is stopped before `logFailed` is read, so a report failure passed to
    // `logWriteFailed` up to and including the stop is counted.
    if (!o.log.empty()) report::stopLog(doc);
    if (batchUi.logFailed) writeFailed = true;
    // A failed write overrides every other status, including an epidemic out of control.
    return writeFailed ? kBadInput : status;
}

}  // namespace sporavel::batch
