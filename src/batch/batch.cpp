#include "batch/batch.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/season.h"
#include "model/dates.h"
#include "model/defaults.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "report/log.h"

namespace sporavel::batch {

namespace {

const char* const kUsage =
    "usage: sporavel-batch [--years N] [--to-day D] [--select A,B] [--subpops 4|16] [--csv FILE]\n"
    "                      [--log FILE] [--save FILE] [SCENARIO.SSN]\n";

const char* const kHelp =
    "Runs seasons of a Sporavel scenario without a user interface.\n"
    "\n"
    "  --years N       run N seasons (default 1); a season in progress is finished first\n"
    "  --to-day D      the last season runs only until day D and stays in progress\n"
    "                  unless D reaches the season's length\n"
    "  --select A,B    the two sprayed fungicides (0..4 each, 0 = none; \"3\" means 3,0)\n"
    "  --subpops 4|16  track 4 subpopulations (the two selected fungicides) or 16 (all four)\n"
    "  --csv FILE      write one line per simulated day\n"
    "  --log FILE      write the plain-text report to FILE\n"
    "  --save FILE     write the final scenario as a saved season file\n"
    "  SCENARIO.SSN    start from this saved season file instead of the built-in defaults\n"
    "\n"
    "Exit status: 0 success, 2 bad usage or unreadable input, 3 epidemic out of control.\n";

// One line of a message box text.
std::string oneLine(const std::string& text) {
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
    void message(const std::string& text, const std::string&, MessageIcon) override {
        err_ << oneLine(text) << '\n';
    }
    void logWriteFailed(Scenario&, const std::string& path) override {
        logFailed = true;
        err_ << "Cannot write the report to " << path << '\n';
    }
    bool logFailed = false;

private:
    std::ostream& err_;
};

struct Options {
    int years = 1;
    std::optional<int> toDay;
    std::optional<std::pair<int, int>> select;
    std::optional<int> subpops;
    std::string csv, log, save, scenario;
    bool help = false;
};

bool parseInt(const std::string& text, int lo, int hi, int& value) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || v < lo || v > hi) return false;
    value = v;
    return true;
}

// Returns an error text, or empty when the arguments are good.
std::string parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--years") {
            if (!value(v) || !parseInt(v, 1, 30000, o.years)) return "--years needs a whole number from 1 to 30000";
        } else if (arg == "--to-day") {
            int d = 0;
            if (!value(v) || !parseInt(v, 0, 1000, d)) return "--to-day needs a day number from 0 to 1000";
            o.toDay = d;
        } else if (arg == "--select") {
            if (!value(v)) return "--select needs A,B";
            const auto comma = v.find(',');
            int a = 0, b = 0;
            const std::string first = v.substr(0, comma);
            const std::string second = comma == std::string::npos ? "0" : v.substr(comma + 1);
            if (!parseInt(first, 0, 4, a) || !parseInt(second, 0, 4, b))
                return "--select needs one or two fungicide numbers from 0 to 4, as A,B";
            o.select = std::make_pair(a, b);
        } else if (arg == "--subpops") {
            int n = 0;
            if (!value(v) || !parseInt(v, 4, 16, n) || (n != 4 && n != 16)) return "--subpops needs 4 or 16";
            o.subpops = n;
        } else if (arg == "--csv") {
            if (!value(o.csv) || o.csv.empty()) return "--csv needs a file name";
        } else if (arg == "--log") {
            if (!value(o.log) || o.log.empty()) return "--log needs a file name";
        } else if (arg == "--save") {
            if (!value(o.save) || o.save.empty()) return "--save needs a file name";
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + arg;
        } else {
            if (!o.scenario.empty()) return "only one saved season file may be given";
            o.scenario = arg;
        }
    }
    return {};
}

// Shortest text that reads back as the same double.
void appendReal(std::string& line, double v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    line.append(buf, ec == std::errc() ? p : buf);
}

void appendCsvDays(std::string& csv, const Scenario& s, int fromRecord, int toRecord) {
    std::string date;
    for (int r = fromRecord; r <= toRecord; ++r) {
        const DayRecord& rec = s.dayRecords[r];
        formatSeasonDate(s, r, date, DateMonthDay);
        csv += std::to_string(s.year);
        csv += ',';
        csv += std::to_string(r);
        csv += ',';
        csv += date;
        for (double v : {rec.susceptibility, rec.lesions, rec.lossPercent}) {
            csv += ',';
            appendReal(csv, v);
        }
        for (double v : rec.residue) {
            csv += ',';
            appendReal(csv, v);
        }
        for (double v : rec.resistance) {
            csv += ',';
            appendReal(csv, v);
        }
        csv += '\n';
    }
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// One readable line for a finished season.
std::string seasonLine(const Scenario& s) {
    std::string line = "Year " + std::to_string(s.year) + ": loss " + fixed(s.damage.lossPercent, 2) +
                       " %, lesions " + fixed(s.totalLesions, 0) + ", profit " + fixed(s.profit, 2);
    std::vector<int> tracked;
    if (s.subpopulationMode) {
        tracked = {1, 2, 3, 4};
    } else {
        for (int f : s.selectedFungicides)
            if (f != 0) tracked.push_back(f);
    }
    if (!tracked.empty()) {
        line += ", resistant:";
        for (std::size_t i = 0; i < tracked.size(); ++i) {
            const auto& f = s.fungicides[tracked[i]];
            line += (i ? ", " : " ") + nameString(f.name) + " " + fixed(f.resistancePercent, 4) + " %";
        }
    }
    return line;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    Options o;
    if (const std::string problem = parse(argc, argv, o); !problem.empty()) {
        err << "sporavel-batch: " << problem << '\n' << kUsage;
        return kBadInput;
    }
    if (o.help) {
        out << kUsage << '\n' << kHelp;
        return kSuccess;
    }

    BatchUi batchUi(err);
    Scenario s;
    s.ui = &batchUi;
    if (!o.scenario.empty()) {
        err << "sporavel-batch: " << o.scenario << ": saved season files cannot be read by this version\n";
        return kBadInput;
    }
    resetToBuiltInDefaults(s);

    if (o.select) selectFungicides(s, o.select->first, o.select->second);
    if (o.subpops) s.subpopulationMode = *o.subpops == 16 ? 1 : 0;

    if (!o.log.empty() && !report::StartLog(s, o.log)) {
        err << "sporavel-batch: cannot create the report file " << o.log << '\n';
        return kBadInput;
    }

    std::string csv;
    if (!o.csv.empty())
        csv = "year,day,date,susceptibility,lesions,loss_percent,residue_1,residue_2,residue_3,residue_4,"
              "resistance_1,resistance_2,resistance_3,resistance_4\n";

    int status = kSuccess;
    for (int n = 1; n <= o.years; ++n) {
        if (!(s.seasonInProgress && !s.seasonFinished)) {
            runContinue(s);
            if (!(s.seasonInProgress && !s.seasonFinished)) {
                err << "sporavel-batch: the season could not be started\n";
                status = kBadInput;
                break;
            }
        }
        const bool last = n == o.years;
        s.targetDay = static_cast<std::int16_t>(last && o.toDay ? *o.toDay : s.seasonLength + 1);
        const int first = s.currentDay;
        runSeasonStep(s);
        if (!o.csv.empty()) appendCsvDays(csv, s, first + 1, s.currentDay);
        if (s.seasonFinished) out << seasonLine(s) << '\n';
        if (s.cannotContinue) {
            status = kOutOfControl;
            break;
        }
    }

    if (!o.csv.empty() && !writeFile(o.csv, csv)) {
        err << "sporavel-batch: cannot write " << o.csv << '\n';
        if (status == kSuccess) status = kBadInput;
    }
    if (batchUi.logFailed && status == kSuccess) status = kBadInput;
    return status;
}

}  // namespace sporavel::batch
