#include "batch/sweep.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

#include "batch/seasons.h"
#include "model/checks.h"
#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"

namespace sporavel::batch {

namespace {

enum class Kind { Real, Integer, Dose, Interval, Select, Subpops };

struct Parameter {
    std::string name;
    Kind kind;
    bool positive;  // the model divides by it
    int fungicide;  // 1..4 for fungicide parameters and schedules, else 0
    std::function<double&(Scenario&)> real;
    std::function<std::int16_t&(Scenario&)> integer;
    double lo = -HUGE_VAL, hi = HUGE_VAL;
};

const std::vector<Parameter>& parameters() {
    static const std::vector<Parameter> table = [] {
        std::vector<Parameter> t;
        auto real = [&](const char* name, bool positive, std::function<double&(Scenario&)> field) {
            t.push_back({name, Kind::Real, positive, 0, std::move(field), {}});
        };
        real("initialInoculum", false, [](Scenario& s) -> double& { return s.lifeCycle.initialInoculum; });
        t.push_back({"inoculumReleaseDays", Kind::Integer, true, 0, {},
                     [](Scenario& s) -> std::int16_t& { return s.lifeCycle.inoculumReleaseDays; }, 1, 32767});
        real("immigrantSporesPerDay", false, [](Scenario& s) -> double& { return s.lifeCycle.immigrantSporesPerDay; });
        real("infectionEfficiency", false, [](Scenario& s) -> double& { return s.lifeCycle.infectionEfficiency; });
        real("latentPeriod", true, [](Scenario& s) -> double& { return s.lifeCycle.latentPeriod; });
        real("infectiousPeriod", true, [](Scenario& s) -> double& { return s.lifeCycle.infectiousPeriod; });
        real("sporulationRate", false, [](Scenario& s) -> double& { return s.lifeCycle.sporulationRate; });
        real("sporeDeposition", false, [](Scenario& s) -> double& { return s.lifeCycle.sporeDeposition; });
        real("lesionLimit", true, [](Scenario& s) -> double& { return s.lifeCycle.lesionLimit; });
        real("overwinteringFactor", false, [](Scenario& s) -> double& { return s.lifeCycle.overwinteringFactor; });
        real("maximumCropLoss", false, [](Scenario& s) -> double& { return s.damage.maximumCropLoss; });
        real("damageConstant", true, [](Scenario& s) -> double& { return s.damage.damageConstant; });
        real("applicationCost", false, [](Scenario& s) -> double& { return s.applicationCost; });
        real("fixedCosts", false, [](Scenario& s) -> double& { return s.fixedCosts; });
        real("maximumRevenue", false, [](Scenario& s) -> double& { return s.maximumRevenue; });
        t.push_back({"seasonLength", Kind::Integer, true, 0, {},
                     [](Scenario& s) -> std::int16_t& { return s.seasonLength; }, 1, 999});

        struct FungicideField {
            const char* name;
            bool positive;
            double FungicideRecord::*field;
        };
        const FungicideField fields[] = {
            {"cost", false, &FungicideRecord::cost},
            {"depositFactor", false, &FungicideRecord::depositFactor},
            {"weatheringRate", false, &FungicideRecord::weatheringRate},
            {"ed50SporeMortality", true, &FungicideRecord::ed50SporeMortality},
            {"doseResponseSlope", false, &FungicideRecord::doseResponseSlope},
            {"ed50LesionDevelopment", true, &FungicideRecord::ed50LesionDevelopment},
            {"ed50Sporulation", true, &FungicideRecord::ed50Sporulation},
            {"mutationRate", false, &FungicideRecord::mutationRate},
            {"resistanceLevel", true, &FungicideRecord::resistanceLevel},
            {"fitnessSporeSurvival", false, &FungicideRecord::fitnessSporeSurvival},
            {"fitnessLesionDevelopment", false, &FungicideRecord::fitnessLesionDevelopment},
            {"fitnessSporulation", false, &FungicideRecord::fitnessSporulation},
            {"resistancePercent", false, &FungicideRecord::resistancePercent},
        };
        for (const auto& f : fields) {
            for (int n = 1; n <= 4; ++n) {
                auto member = f.field;
                Parameter p{std::string(f.name) + std::to_string(n), Kind::Real, f.positive, n,
                            [member, n](Scenario& s) -> double& { return s.fungicides[n].*member; }, {}};
                if (member == &FungicideRecord::resistancePercent) {
                    p.lo = 0.0;
                    p.hi = 100.0;
                }
                t.push_back(std::move(p));
            }
        }
        for (int n = 1; n <= 4; ++n) {
            t.push_back({"dose" + std::to_string(n), Kind::Dose, true, n, {}, {}});
            t.push_back({"interval" + std::to_string(n), Kind::Interval, true, n, {}, {}, 1, 999});
        }
        t.push_back({"select", Kind::Select, false, 0, {}, {}});
        t.push_back({"subpops", Kind::Subpops, false, 0, {}, {}});
        return t;
    }();
    return table;
}

const Parameter* findParameter(const std::string& name) {
    for (const auto& p : parameters())
        if (p.name == name) return &p;
    return nullptr;
}

// The model's field name of a parameter: fungicide parameters drop their number.
std::string fieldName(const Parameter& p) {
    return p.fungicide != 0 && p.kind == Kind::Real ? p.name.substr(0, p.name.size() - 1) : p.name;
}

std::string shortest(double v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ec == std::errc() ? p : buf);
}

bool parseReal(const std::string& text, double& v) {
    if (text.empty()) return false;
    const char* begin = text.data();
    if (*begin == '+') ++begin;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(begin, end, v);
    return ec == std::errc() && p == end && std::isfinite(v);
}

bool parseWhole(const std::string& text, int& v) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    return !text.empty() && ec == std::errc() && p == end;
}

std::string parseValue(const Parameter& p, const std::string& text, SweepValue& v) {
    const std::string bad = "bad value \"" + text + "\" for " + p.name + ": ";
    switch (p.kind) {
        case Kind::Select: {
            const auto slash = text.find('/');
            if (slash == std::string::npos || !parseWhole(text.substr(0, slash), v.first) ||
                !parseWhole(text.substr(slash + 1), v.second) || v.first < 0 || v.first > 4 || v.second < 0 ||
                v.second > 4)
                return bad + "fungicide pairs are written A/B with A and B from 0 to 4";
            v.text = std::to_string(v.first) + "/" + std::to_string(v.second);
            return {};
        }
        case Kind::Subpops:
            if (!parseWhole(text, v.first) || (v.first != 4 && v.first != 16)) return bad + "4 or 16";
            v.text = std::to_string(v.first);
            return {};
        case Kind::Integer:
        case Kind::Interval: {
            int n = 0;
            if (!parseWhole(text, n) || n < p.lo || n > p.hi)
                return bad + "a whole number from " + shortest(p.lo) + " to " + shortest(p.hi);
            v.real = n;
            v.text = std::to_string(n);
            return {};
        }
        case Kind::Real:
        case Kind::Dose:
            if (!parseReal(text, v.real)) return bad + "a finite number";
            if (p.positive && !(v.real > 0.0)) return bad + "it must be positive";
            if (v.real < p.lo || v.real > p.hi) return bad + "from " + shortest(p.lo) + " to " + shortest(p.hi);
            // The same rule as the dialogs and the season start (mutation rates in 0..100, ...).
            if (std::string refused = checkValue(fieldName(p), p.name, v.real); !refused.empty())
                return bad + refused;
            v.text = shortest(v.real);
            return {};
    }
    return bad;
}

std::uint64_t combinationCount(const std::vector<Variation>& variations) {
    std::uint64_t total = 1;
    for (const auto& v : variations) {
        total *= v.values.size();
        if (total > kMaxCombinations) return kMaxCombinations + 1;
    }
    return total;
}

// The value index of every variation for combination `index`; the first
// variation varies slowest.
std::vector<std::size_t> valueIndices(const std::vector<Variation>& variations, std::uint64_t index) {
    std::vector<std::size_t> at(variations.size());
    for (std::size_t i = variations.size(); i-- > 0;) {
        at[i] = static_cast<std::size_t>(index % variations[i].values.size());
        index /= variations[i].values.size();
    }
    return at;
}

void setDoses(Scenario& s, int f, double dose) {
    for (auto& e : s.fungicides[f].schedule)
        if (e.day != 0) e.dose = dose;
}

void setInterval(Scenario& s, int f, int interval) {
    auto& fr = s.fungicides[f];
    int firstDay = 1;
    double dose = fr.defaultDose;
    for (const auto& e : fr.schedule) {
        if (e.day != 0) {
            firstDay = e.day;
            dose = e.dose;
            break;
        }
    }
    fr.schedule.fill(ScheduleEntry{});
    int i = 0;
    for (int day = firstDay; day < s.seasonLength && i < kScheduleEntries; day += interval)
        fr.schedule[i++] = {static_cast<std::int16_t>(day), dose};
    normalizeSchedule(s, f);
}

struct Result {
    int yearsRun = 0;
    int outOfControlYear = 0;
    int effectiveLife = 0;  // 0: not reached
    double totalProfit = 0.0;
    double lossSum = 0.0;
    int seasonsEnded = 0;
    std::array<double, 4> resistance{};
    double lesions = 0.0;
};

Result runCombination(const Scenario& base, const SweepOptions& o, std::uint64_t index) {
    Scenario s = base;
    s.ui = nullptr;
    applyCombination(s, o.variations, index);
    Result r;
    int season = 0;
    const auto outcome = runSeasons(s, o.years, std::nullopt, [&](const Scenario& sc, int) {
        ++season;
        if (!sc.seasonFinished) return;
        r.totalProfit += sc.profit;
        r.lossSum += sc.damage.lossPercent;
        ++r.seasonsEnded;
        if (o.until && r.effectiveLife == 0 &&
            sc.fungicides[o.until->first].resistancePercent >= o.until->second)
            r.effectiveLife = season;
    });
    r.yearsRun = outcome.seasonsRun;
    if (outcome.outOfControl) r.outOfControlYear = s.year;
    for (int f = 0; f < 4; ++f) r.resistance[f] = s.fungicides[f + 1].resistancePercent;
    r.lesions = s.totalLesions;
    return r;
}

std::string resultLine(const SweepOptions& o, std::uint64_t index, const Result& r) {
    std::string line = std::to_string(index);
    auto field = [&line](const std::string& text) {
        line += ',';
        line += text;
    };
    const auto at = valueIndices(o.variations, index);
    for (std::size_t i = 0; i < at.size(); ++i) field(o.variations[i].values[at[i]].text);
    field(std::to_string(r.yearsRun));
    field(std::to_string(r.outOfControlYear));
    field(r.effectiveLife ? std::to_string(r.effectiveLife) : std::string());
    field(shortest(r.totalProfit));
    field(shortest(r.seasonsEnded ? r.lossSum / r.seasonsEnded : 0.0));
    for (double v : r.resistance) field(shortest(v));
    field(shortest(r.lesions));
    line += '\n';
    return line;
}

std::string formatDuration(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

}  // namespace

std::string validSweepNames() {
    std::string names, line;
    for (const auto& p : parameters()) {
        if (!line.empty() && line.size() + 1 + p.name.size() > 74) {
            names += "    " + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + p.name;
    }
    return names + "    " + line + "\n";
}

std::string parseVariation(const std::string& argument, Variation& out) {
    const auto eq = argument.find('=');
    if (eq == std::string::npos) return "--vary needs NAME=V1,V2,...";
    out.name = argument.substr(0, eq);
    const Parameter* p = findParameter(out.name);
    if (!p) return "unknown name \"" + out.name + "\" for --vary; the valid names are:\n" + validSweepNames();
    out.values.clear();
    const std::string list = argument.substr(eq + 1);
    std::size_t start = 0;
    while (true) {
        const auto comma = list.find(',', start);
        const std::string text = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        SweepValue v;
        if (std::string problem = parseValue(*p, text, v); !problem.empty()) return problem;
        out.values.push_back(v);
        if (out.values.size() > kMaxCombinations) return "too many values for " + out.name;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return {};
}

std::string checkSweep(const Scenario& base, const SweepOptions& o) {
    std::set<std::string> seen;
    for (const auto& v : o.variations)
        if (!seen.insert(v.name).second) return v.name + " is varied twice";
    if (combinationCount(o.variations) > kMaxCombinations)
        return "more than " + std::to_string(kMaxCombinations) + " combinations";
    const bool running = base.seasonInProgress && !base.seasonFinished;
    for (const auto& v : o.variations) {
        if (running && (v.name == "seasonLength" || v.name == "select" || v.name == "subpops"))
            return v.name + " cannot be varied while the scenario's season is in progress";
    }
    // Every season length that a combination runs must be covered by the profile.
    const int lastAnchor = base.anchors.empty() ? -1 : base.anchors.back().day;
    std::vector<int> lengths{base.seasonLength};
    for (const auto& v : o.variations)
        if (v.name == "seasonLength") {
            lengths.clear();
            for (const auto& value : v.values) lengths.push_back(static_cast<int>(value.real));
        }
    for (int length : lengths)
        if (length > lastAnchor)
            return "a season of " + std::to_string(length) + " days is longer than the susceptibility profile (its last point is on day " +
                   std::to_string(lastAnchor) + ")";
    // Every varied value passed its own check; the values that are not
    // varied must let the model run too (a saved file may hold any value).
    if (combinationCount(o.variations) > 0) {
        Scenario first = base;
        first.ui = nullptr;
        applyCombination(first, o.variations, 0);
        if (std::string refused = checkScenario(first); !refused.empty()) return refused;
    }
    return {};
}

void applyCombination(Scenario& s, const std::vector<Variation>& variations, std::uint64_t index) {
    const auto at = valueIndices(variations, index);
    // Selection and tracking first, then the parameters (the season length
    // among them), then the schedules, which depend on the season's length.
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t i = 0; i < variations.size(); ++i) {
            const Parameter& p = *findParameter(variations[i].name);
            const SweepValue& v = variations[i].values[at[i]];
            const int phase = p.kind == Kind::Select || p.kind == Kind::Subpops ? 0
                              : p.kind == Kind::Dose || p.kind == Kind::Interval ? 2
                                                                                 : 1;
            if (phase != pass) continue;
            switch (p.kind) {
                case Kind::Select: selectFungicides(s, v.first, v.second); break;
                case Kind::Subpops: s.subpopulationMode = v.first == 16 ? 1 : 0; break;
                case Kind::Real: p.real(s) = v.real; break;
                case Kind::Integer: p.integer(s) = static_cast<std::int16_t>(v.real); break;
                case Kind::Dose: setDoses(s, p.fungicide, v.real); break;
                case Kind::Interval: setInterval(s, p.fungicide, static_cast<int>(v.real)); break;
            }
            if ((p.kind == Kind::Dose || p.kind == Kind::Interval) && s.seasonInProgress)
                updateNextSpray(s, p.fungicide);
        }
    }
}

bool runSweep(const Scenario& base, const SweepOptions& o, std::ostream& out, std::ostream& progress) {
    std::string header = "index";
    for (const auto& v : o.variations) header += "," + v.name;
    header +=
        ",years_run,out_of_control_year,effective_life,total_profit,mean_loss_percent,final_resistance_1,"
        "final_resistance_2,final_resistance_3,final_resistance_4,final_lesions\n";
    out << header;

    const std::uint64_t total = combinationCount(o.variations);
    std::vector<std::uint64_t> mine;
    for (std::uint64_t i = static_cast<std::uint64_t>(o.shardIndex); i < total; i += o.shardCount) mine.push_back(i);

    // Chunks keep memory bounded; within a chunk the threads take
    // combinations one at a time and the lines are written in order after it.
    const std::size_t chunk = 512;
    const int jobs = std::max(1, o.jobs);
    const auto started = std::chrono::steady_clock::now();
    auto lastReport = started;
    std::uint64_t seasons = 0;
    std::vector<std::string> lines;
    for (std::size_t begin = 0; begin < mine.size(); begin += chunk) {
        const std::size_t end = std::min(mine.size(), begin + chunk);
        lines.assign(end - begin, {});
        std::vector<int> years(end - begin, 0);
        std::atomic<std::size_t> next{begin};
        auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < end;) {
                const Result r = runCombination(base, o, mine[i]);
                years[i - begin] = r.yearsRun;
                lines[i - begin] = resultLine(o, mine[i], r);
            }
        };
        std::vector<std::thread> threads;
        for (int t = 1; t < jobs && static_cast<std::size_t>(t) < end - begin; ++t) threads.emplace_back(work);
        work();
        for (auto& t : threads) t.join();
        for (const auto& line : lines) out << line;
        for (int y : years) seasons += static_cast<std::uint64_t>(y);
        if (!out) return false;
        if (o.progress) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastReport >= std::chrono::milliseconds(250) || end == mine.size()) {
                lastReport = now;
                const double elapsed = std::chrono::duration<double>(now - started).count();
                const double rate = elapsed > 0 ? seasons / elapsed : 0.0;
                const double left = end ? elapsed * (mine.size() - end) / end : 0.0;
                char buf[160];
                std::snprintf(buf, sizeof buf, "\r%zu of %zu combinations, %.0f seasons/s, %s left   ", end,
                              mine.size(), rate, formatDuration(left).c_str());
                progress << buf << std::flush;
            }
        }
    }
    if (o.progress) progress << "\n";
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace sporavel::batch
