#include "engine/sweep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "engine/seasons.h"
#include "model/checks.h"
#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "storage/text_output.h"

namespace sporavel::sweep {

namespace {

using storage::shortest;

// ---------------------------------------------------------------------------
// The parameter table: constant data, one entry per field (fungicide fields
// once, for fungicides 1..4).

using RealField = double& (*)(Scenario&, int fungicide);
using IntegerField = std::int16_t& (*)(Scenario&, int fungicide);

struct Field {
    std::string_view stem;  // the name; fungicide fields add the fungicide's number
    Kind kind;
    bool perFungicide;
    std::string_view title;  // fungicide fields: @ stands for the fungicide's name
    std::string_view unit;
    bool positive;  // the model divides by it
    double lo;
    double hi;
    RealField real;
    IntegerField integer;
};

constexpr double kHuge = std::numeric_limits<double>::infinity();

#define SPORAVEL_REAL(expr) [](Scenario& s, int) -> double& { return expr; }
#define SPORAVEL_FUNGICIDE(member) [](Scenario& s, int n) -> double& { return s.fungicides[n].member; }

constexpr Field kFields[] = {
    {"initialInoculum", Kind::Real, false, "Initial Inoculum", "spores", false, -kHuge, kHuge,
     SPORAVEL_REAL(s.lifeCycle.initialInoculum), nullptr},
    {"inoculumReleaseDays", Kind::Integer, false, "Days the Initial Inoculum Is Released Over", "days", true, 1, 32767,
     nullptr, [](Scenario& s, int) -> std::int16_t& { return s.lifeCycle.inoculumReleaseDays; }},
    {"immigrantSporesPerDay", Kind::Real, false, "Spores Blowing In", "spores per day", false, -kHuge, kHuge,
     SPORAVEL_REAL(s.lifeCycle.immigrantSporesPerDay), nullptr},
    {"infectionEfficiency", Kind::Real, false, "Infection Efficiency", "", false, -kHuge, kHuge,
     SPORAVEL_REAL(s.lifeCycle.infectionEfficiency), nullptr},
    {"latentPeriod", Kind::Real, false, "Latent Period", "days", true, -kHuge, kHuge,
     SPORAVEL_REAL(s.lifeCycle.latentPeriod), nullptr},
    {"infectiousPeriod", Kind::Real, false, "Infectious Period", "days", true, -kHuge, kHuge,
     SPORAVEL_REAL(s.lifeCycle.infectiousPeriod), nullptr},
    {"sporulationRate", Kind::Real, false, "Sporulation Rate", "spores per lesion per day", false, -kHuge, kHuge,
     SPORAVEL_REAL(s.lifeCycle.sporulationRate), nullptr},
    {"sporeDeposition", Kind::Real, false, "Spore Deposition", "", false, -kHuge, kHuge,
     SPORAVEL_REAL(s.lifeCycle.sporeDeposition), nullptr},
    {"lesionLimit", Kind::Real, false, "Lesion Limit", "lesions", true, -kHuge, kHuge,
     SPORAVEL_REAL(s.lifeCycle.lesionLimit), nullptr},
    {"overwinteringFactor", Kind::Real, false, "Overwintering Factor", "spores per lesion", false, -kHuge, kHuge,
     SPORAVEL_REAL(s.lifeCycle.overwinteringFactor), nullptr},
    {"maximumCropLoss", Kind::Real, false, "Maximum Crop Loss", "per day", false, -kHuge, kHuge,
     SPORAVEL_REAL(s.damage.maximumCropLoss), nullptr},
    {"damageConstant", Kind::Real, false, "Damage Constant", "lesions", true, -kHuge, kHuge,
     SPORAVEL_REAL(s.damage.damageConstant), nullptr},
    {"applicationCost", Kind::Real, false, "Application Cost", "per spray day", false, -kHuge, kHuge,
     SPORAVEL_REAL(s.applicationCost), nullptr},
    {"fixedCosts", Kind::Real, false, "Fixed Costs", "per season", false, -kHuge, kHuge,
     SPORAVEL_REAL(s.fixedCosts), nullptr},
    {"maximumRevenue", Kind::Real, false, "Maximum Revenue", "per season", false, -kHuge, kHuge,
     SPORAVEL_REAL(s.maximumRevenue), nullptr},
    {"seasonLength", Kind::Integer, false, "Length of Season", "days", true, 1, 999, nullptr,
     [](Scenario& s, int) -> std::int16_t& { return s.seasonLength; }},

    {"cost", Kind::Real, true, "Fungicide Cost of @", "per unit of dose", false, -kHuge, kHuge,
     SPORAVEL_FUNGICIDE(cost), nullptr},
    {"depositFactor", Kind::Real, true, "Dose -> Deposit Factor of @", "", false, -kHuge, kHuge,
     SPORAVEL_FUNGICIDE(depositFactor), nullptr},
    {"weatheringRate", Kind::Real, true, "Weathering Rate of @", "per day", false, -kHuge, kHuge,
     SPORAVEL_FUNGICIDE(weatheringRate), nullptr},
    {"ed50SporeMortality", Kind::Real, true, "ED50 Spore Mortality of @", "", true, -kHuge, kHuge,
     SPORAVEL_FUNGICIDE(ed50SporeMortality), nullptr},
    {"doseResponseSlope", Kind::Real, true, "Dose-Response Slope of @", "", false, -kHuge, kHuge,
     SPORAVEL_FUNGICIDE(doseResponseSlope), nullptr},
    {"ed50LesionDevelopment", Kind::Real, true, "ED50 Inhib. of Les. Devel. of @", "", true, -kHuge, kHuge,
     SPORAVEL_FUNGICIDE(ed50LesionDevelopment), nullptr},
    {"ed50Sporulation", Kind::Real, true, "ED50 Inhib. of Sporulation of @", "", true, -kHuge, kHuge,
     SPORAVEL_FUNGICIDE(ed50Sporulation), nullptr},
    {"mutationRate", Kind::Real, true, "Mutation Rate of @", "%", false, -kHuge, kHuge,
     SPORAVEL_FUNGICIDE(mutationRate), nullptr},
    {"resistanceLevel", Kind::Real, true, "Resistance Level of @", "", true, -kHuge, kHuge,
     SPORAVEL_FUNGICIDE(resistanceLevel), nullptr},
    {"fitnessSporeSurvival", Kind::Real, true, "Spore Survival Fitness of the Biotype Resistant to @", "", false, -kHuge,
     kHuge, SPORAVEL_FUNGICIDE(fitnessSporeSurvival), nullptr},
    {"fitnessLesionDevelopment", Kind::Real, true, "Lesion Development Fitness of the Biotype Resistant to @", "", false,
     -kHuge, kHuge, SPORAVEL_FUNGICIDE(fitnessLesionDevelopment), nullptr},
    {"fitnessSporulation", Kind::Real, true, "Sporulation Fitness of the Biotype Resistant to @", "", false, -kHuge, kHuge,
     SPORAVEL_FUNGICIDE(fitnessSporulation), nullptr},
    {"resistancePercent", Kind::Real, true, "Starting Resistance to @", "%", false, 0.0, 100.0,
     SPORAVEL_FUNGICIDE(resistancePercent), nullptr},

    {"dose", Kind::Dose, true, "Dose of @", "", true, -kHuge, kHuge, nullptr, nullptr},
    {"interval", Kind::Interval, true, "Interval Between Sprays of @", "days", true, 1, 999, nullptr, nullptr},
    {"select", Kind::Select, false, "Sprayed Fungicides", "", false, 0, 4, nullptr, nullptr},
    {"subpops", Kind::Subpops, false, "Subpopulations", "", false, 4, 16, nullptr, nullptr},
};

#undef SPORAVEL_REAL
#undef SPORAVEL_FUNGICIDE

// A field with its fungicide: one row of the parameter list.
struct Entry {
    const Field* field = nullptr;
    int fungicide = 0;
    std::string name() const {
        return field->perFungicide ? std::string(field->stem) + std::to_string(fungicide) : std::string(field->stem);
    }
};

// The entries in the listed order: the scenario's fields, every fungicide
// field for fungicides 1..4, dose and interval of each fungicide, select and
// subpops.
template <typename F>
void forEachEntry(F&& f) {
    std::size_t i = 0;
    for (; kFields[i].kind == Kind::Real || kFields[i].kind == Kind::Integer; ++i)
        if (!kFields[i].perFungicide) f(Entry{&kFields[i], 0});
    for (const Field& field : kFields)
        if (field.perFungicide && (field.kind == Kind::Real || field.kind == Kind::Integer))
            for (int n = 1; n <= 4; ++n) f(Entry{&field, n});
    const Field* dose = nullptr;
    const Field* interval = nullptr;
    for (const Field& field : kFields) {
        if (field.kind == Kind::Dose) dose = &field;
        if (field.kind == Kind::Interval) interval = &field;
    }
    for (int n = 1; n <= 4; ++n) {
        f(Entry{dose, n});
        f(Entry{interval, n});
    }
    for (const Field& field : kFields)
        if (field.kind == Kind::Select || field.kind == Kind::Subpops) f(Entry{&field, 0});
}

std::optional<Entry> findEntry(std::string_view name) {
    for (const Field& field : kFields) {
        if (!field.perFungicide) {
            if (name == field.stem) return Entry{&field, 0};
        } else if (name.size() == field.stem.size() + 1 && name.substr(0, field.stem.size()) == field.stem &&
                   name.back() >= '1' && name.back() <= '4') {
            return Entry{&field, name.back() - '0'};
        }
    }
    return std::nullopt;
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool parseReal(std::string_view text, double& v) {
    if (text.empty()) return false;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (*begin == '+') ++begin;
    auto [p, ec] = std::from_chars(begin, end, v);
    return ec == std::errc() && p == end && std::isfinite(v);
}

bool parseWhole(std::string_view text, int& v) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    return !text.empty() && ec == std::errc() && p == end;
}

std::string fungicideName(const Scenario& s, int n) {
    // As text (the saved name's code page turned into UTF-8), without its padding.
    const std::string name = displayName(s.fungicides[n].name);
    return name.empty() ? "Fungicide " + std::to_string(n) : name;
}

// The field name the value checks know a parameter by.
std::string_view ruleField(const Field& f) { return f.kind == Kind::Dose ? std::string_view("dose") : f.stem; }

std::string bound(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string accepts(const Field& f) {
    switch (f.kind) {
        case Kind::Select: return "pairs of sprayed fungicides A/B such as 3/1, A and B from 0 (none) to 4";
        case Kind::Subpops: return "4 or 16";
        case Kind::Integer:
        case Kind::Interval: return "a whole number from " + bound(f.lo) + " to " + bound(f.hi);
        case Kind::Real:
        case Kind::Dose: break;
    }
    const ValueRule rule = valueRule(ruleField(f));
    const double lo = std::max(f.lo, rule.lo), hi = std::min(f.hi, rule.hi);
    const bool bottom = lo > -1e308, top = hi < 1e308;
    const std::string number = f.kind == Kind::Dose ? "a dose" : "a number";
    if (f.positive || rule.positive) return number + " above 0" + (top ? ", up to " + bound(hi) : "");
    if (bottom && top) return number + " from " + bound(lo) + " to " + bound(hi);
    if (bottom) return number + " of " + bound(lo) + " or more";
    if (top) return number + " up to " + bound(hi);
    return number;
}

Parameter describe(const Entry& e, const Scenario& s) {
    Parameter p;
    p.name = e.name();
    p.kind = e.field->kind;
    p.fungicide = e.fungicide;
    p.title = std::string(e.field->title);
    if (const auto at = p.title.find('@'); at != std::string::npos)
        p.title.replace(at, 1, fungicideName(s, e.fungicide));
    p.unit = std::string(e.field->unit);
    p.label = p.title + (p.unit.empty() ? "" : ", " + p.unit) + " (" + p.name + ")";
    p.accepts = accepts(*e.field);
    return p;
}

// Checks one number for a parameter; `text` is how the user wrote it.
std::string checkNumber(const Entry& e, const std::string& text, double real, Value& v) {
    const Field& p = *e.field;
    const std::string name = e.name();
    const std::string bad = "bad value \"" + text + "\" for " + name + ": ";
    const bool whole = p.kind == Kind::Integer || p.kind == Kind::Interval;
    if (whole) {
        if (!(real >= p.lo && real <= p.hi) || real != std::floor(real))
            return bad + "a whole number from " + shortest(p.lo) + " to " + shortest(p.hi);
    } else {
        if (p.positive && !(real > 0.0)) return bad + "it must be positive";
        if (real < p.lo || real > p.hi) return bad + "from " + shortest(p.lo) + " to " + shortest(p.hi);
    }
    // The same rule as the dialogs and the season start (mutation rates in 0..100, ...).
    if (std::string refused = checkValue(ruleField(p), name, real); !refused.empty()) return bad + refused;
    v.real = real;
    v.text = whole ? std::to_string(static_cast<int>(real)) : shortest(real);
    return {};
}

// One single value as written.
std::string parseOne(const Entry& e, const std::string& text, Value& v) {
    const Field& p = *e.field;
    const std::string bad = "bad value \"" + text + "\" for " + e.name() + ": ";
    switch (p.kind) {
        case Kind::Select: {
            const auto slash = text.find('/');
            if (slash == std::string::npos || !parseWhole(std::string_view(text).substr(0, slash), v.first) ||
                !parseWhole(std::string_view(text).substr(slash + 1), v.second) || v.first < 0 || v.first > 4 ||
                v.second < 0 || v.second > 4)
                return bad + "fungicide pairs are written A/B with A and B from 0 to 4";
            v.real = 10.0 * v.first + v.second;
            v.text = std::to_string(v.first) + "/" + std::to_string(v.second);
            return {};
        }
        case Kind::Subpops:
            if (!parseWhole(text, v.first) || (v.first != 4 && v.first != 16)) return bad + "4 or 16";
            v.real = v.first;
            v.text = std::to_string(v.first);
            return {};
        case Kind::Integer:
        case Kind::Interval: {
            int n = 0;
            if (!parseWhole(text, n)) return bad + "a whole number from " + shortest(p.lo) + " to " + shortest(p.hi);
            return checkNumber(e, text, n, v);
        }
        case Kind::Real:
        case Kind::Dose: {
            double real = 0.0;
            if (!parseReal(text, real)) return bad + "a finite number";
            return checkNumber(e, text, real, v);
        }
    }
    return bad;
}

// Splits at blanks.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

bool sameWord(const std::string& word, std::string_view keyword) {
    return word.size() == keyword.size() &&
           std::equal(word.begin(), word.end(), keyword.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           });
}

// A range "A to B in N steps" or "A to B doubling".
std::string parseRange(const Entry& e, const std::string& item, const std::vector<std::string>& w,
                       std::vector<Value>& out) {
    const std::string name = e.name();
    const std::string bad = "bad range \"" + item + "\" for " + name + ": ";
    const bool linear = w.size() == 6 && sameWord(w[3], "in") && (sameWord(w[5], "steps") || sameWord(w[5], "values"));
    const bool doubling = w.size() == 4 && sameWord(w[3], "doubling");
    if (!linear && !doubling) return bad + "write A to B in N steps, or A to B doubling";
    if (e.field->kind == Kind::Select || e.field->kind == Kind::Subpops)
        return bad + "ranges are for numbers; list the values, separated by commas";
    double a = 0.0, b = 0.0;
    if (!parseReal(w[0], a) || !parseReal(w[2], b)) return bad + "A and B must be finite numbers";
    std::vector<double> numbers;
    if (linear) {
        int n = 0;
        if (!parseWhole(w[4], n) || n < 2 || static_cast<std::uint64_t>(n) > kMaxCombinations)
            return bad + "the number of steps must be a whole number from 2 to " + std::to_string(kMaxCombinations);
        for (int i = 0; i < n; ++i) {
            double x = i + 1 == n ? b : a + (b - a) * i / (n - 1);
            // Kept to 12 significant digits, so 0.1 to 1 gives 0.3 and not 0.30000000000000004.
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.12g", x);
            parseReal(buf, x);
            numbers.push_back(x);
        }
    } else {
        if (!(a > 0.0) || !(b >= a)) return bad + "doubling needs a first value above 0 and a last value no smaller";
        for (double x = a; x <= b * (1.0 + 1e-12); x *= 2.0) {
            numbers.push_back(x);
            if (numbers.size() > kMaxCombinations) break;
        }
    }
    for (double x : numbers) {
        Value v;
        if (std::string problem = checkNumber(e, shortest(x), x, v); !problem.empty()) {
            if (e.field->kind == Kind::Integer || e.field->kind == Kind::Interval)
                return bad + "it gives " + shortest(x) + ", but " + name + " needs " + accepts(*e.field);
            return problem;
        }
        out.push_back(std::move(v));
    }
    return {};
}

std::string parseValuesOf(const Entry& e, std::string_view text, std::vector<Value>& out) {
    out.clear();
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        const std::string item = trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                          : comma - start));
        const auto w = words(item);
        if (w.size() >= 2 && sameWord(w[1], "to")) {
            if (std::string problem = parseRange(e, item, w, out); !problem.empty()) return problem;
        } else {
            Value v;
            if (std::string problem = parseOne(e, item, v); !problem.empty()) return problem;
            out.push_back(std::move(v));
        }
        if (out.size() > kMaxCombinations) return "too many values for " + e.name();
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return {};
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

std::string resultLine(std::uint64_t index, const std::vector<Value>& values, const Outcome& r) {
    std::string line = std::to_string(index);
    auto field = [&line](const std::string& text) {
        line += ',';
        line += text;
    };
    for (const Value& v : values) field(v.text);
    field(std::to_string(r.yearsRun));
    field(std::to_string(r.outOfControlYear));
    field(r.effectiveLife ? std::to_string(r.effectiveLife) : std::string());
    field(shortest(r.totalProfit));
    field(shortest(r.meanLossPercent));
    for (double v : r.finalResistance) field(shortest(v));
    field(shortest(r.finalLesions));
    line += '\n';
    return line;
}

// What the workers share about progress.
struct Counters {
    std::mutex mutex;
    std::uint64_t combinations = 0;
    std::uint64_t seasons = 0;
};

// Runs one combination into `row`; false when it was cancelled before its end.
bool runCombination(const Scenario& base, const Settings& o, std::uint64_t index, const Control& control,
                    std::uint64_t total, Counters& counters, Row& row) {
    Scenario s = base;
    s.ui = nullptr;
    // No combination writes the report of the scenario it was copied from:
    // every worker would write the same file at once.
    s.log = LogState{};
    applyCombination(s, o.variations, index);
    Outcome& r = row.outcome;
    int season = 0;
    double lossSum = 0.0;
    int seasonsEnded = 0;
    const auto outcome = runSeasons(
        s, o.years, std::nullopt,
        [&](const Scenario& sc, int) {
            ++season;
            if (control.progress) {
                std::lock_guard lock(counters.mutex);
                ++counters.seasons;
                control.progress({counters.combinations, total, counters.seasons});
            }
            // A season stopped with its numbers out of range has no result.
            if (!sc.seasonFinished || sc.numbersOutOfRange) return;
            r.totalProfit += sc.profit;
            lossSum += sc.damage.lossPercent;
            ++seasonsEnded;
            if (o.until && r.effectiveLife == 0 &&
                sc.fungicides[o.until->fungicide].resistancePercent >= o.until->percent)
                r.effectiveLife = season;
        },
        [&] { return control.cancel && control.cancel->load(std::memory_order_relaxed); });
    if (!control.progress) {
        std::lock_guard lock(counters.mutex);
        counters.seasons += static_cast<std::uint64_t>(outcome.seasonsRun);
    }
    if (outcome.stopped) return false;
    r.yearsRun = outcome.seasonsRun;
    // Both end the run: no further season can follow.
    if (outcome.outOfControl || outcome.numbersOutOfRange) r.outOfControlYear = s.year;
    r.meanLossPercent = seasonsEnded ? lossSum / seasonsEnded : 0.0;
    for (int f = 0; f < 4; ++f) r.finalResistance[f] = s.fungicides[f + 1].resistancePercent;
    r.finalLesions = s.totalLesions;
    row.index = index;
    const auto at = valueIndices(o.variations, index);
    row.values.clear();
    for (std::size_t i = 0; i < at.size(); ++i) row.values.push_back(o.variations[i].values[at[i]]);
    row.line = resultLine(index, row.values, r);
    {
        std::lock_guard lock(counters.mutex);
        ++counters.combinations;
        if (control.progress) control.progress({counters.combinations, total, counters.seasons});
    }
    return true;
}

bool cancelled(const Control& c) { return c.cancel && c.cancel->load(std::memory_order_relaxed); }

// Quoted for a shell when needed; a relative path that begins with '-' (or
// is "-") would be read as an option or as a standard stream: "./" keeps it
// a file name.
std::string quotePath(const std::string& path) {
    return shellQuote(!path.empty() && path[0] == '-' ? "./" + path : path);
}

}  // namespace

// ---------------------------------------------------------------------------

std::vector<Parameter> parameters(const Scenario& s) {
    std::vector<Parameter> out;
    forEachEntry([&](const Entry& e) { out.push_back(describe(e, s)); });
    return out;
}

std::optional<Parameter> findParameter(std::string_view name, const Scenario& s) {
    const auto e = findEntry(name);
    if (!e) return std::nullopt;
    return describe(*e, s);
}

std::string validNames() {
    std::string names, line;
    forEachEntry([&](const Entry& e) {
        const std::string name = e.name();
        if (!line.empty() && line.size() + 1 + name.size() > 74) {
            names += "    " + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + name;
    });
    return names + "    " + line + "\n";
}

std::string currentValue(const Scenario& base, std::string_view name) {
    const auto e = findEntry(name);
    if (!e) return {};
    Scenario& s = const_cast<Scenario&>(base);  // the accessors only read here
    const auto& schedule = base.fungicides[e->fungicide].schedule;
    switch (e->field->kind) {
        case Kind::Real: return shortest(e->field->real(s, e->fungicide));
        case Kind::Integer: return std::to_string(e->field->integer(s, e->fungicide));
        case Kind::Dose:
            for (const auto& entry : schedule)
                if (entry.day != 0) return shortest(entry.dose);
            return shortest(base.fungicides[e->fungicide].defaultDose);
        case Kind::Interval: {
            std::vector<int> days;
            for (const auto& entry : schedule)
                if (entry.day != 0) days.push_back(entry.day);
            std::sort(days.begin(), days.end());
            if (days.size() < 2 || days[1] <= days[0]) return {};
            return std::to_string(days[1] - days[0]);
        }
        case Kind::Select:
            return std::to_string(base.selectedFungicides[0]) + "/" + std::to_string(base.selectedFungicides[1]);
        case Kind::Subpops: return base.subpopulationMode ? "16" : "4";
    }
    return {};
}

std::string parseValues(std::string_view name, std::string_view text, std::vector<Value>& out) {
    const auto e = findEntry(name);
    if (!e) return "unknown parameter \"" + std::string(name) + "\"";
    return parseValuesOf(*e, text, out);
}

std::string parseVariation(const std::string& argument, Variation& out) {
    const auto eq = argument.find('=');
    if (eq == std::string::npos) return "--vary needs NAME=V1,V2,...";
    out.name = argument.substr(0, eq);
    const auto e = findEntry(out.name);
    if (!e) return "unknown name \"" + out.name + "\" for --vary; the valid names are:\n" + validNames();
    return parseValuesOf(*e, std::string_view(argument).substr(eq + 1), out.values);
}

std::uint64_t combinationCount(const std::vector<Variation>& variations) {
    std::uint64_t total = 1;
    for (const auto& v : variations) {
        total *= v.values.size();
        if (total > kMaxCombinations) return kMaxCombinations + 1;
    }
    return total;
}

std::uint64_t shardCombinationCount(const Settings& o) {
    const std::uint64_t total = combinationCount(o.variations);
    if (o.shardCount < 1 || o.shardIndex < 0 || total <= static_cast<std::uint64_t>(o.shardIndex)) return 0;
    return (total - o.shardIndex + o.shardCount - 1) / o.shardCount;
}

std::string checkSweep(const Scenario& base, const Settings& o) {
    if (o.years < 1 || o.years > 30000) return "the number of seasons must be a whole number from 1 to 30000";
    if (o.shardCount < 1 || o.shardCount > 1000000 || o.shardIndex < 0 || o.shardIndex >= o.shardCount)
        return "a shard K/M needs M from 1 to 1000000 and K from 0 to M-1";
    if (o.until && (o.until->fungicide < 1 || o.until->fungicide > 4 || !(o.until->percent >= 0.0) ||
                    !(o.until->percent <= 100.0)))
        return "effective life needs a fungicide from 1 to 4 and a percentage from 0 to 100";
    std::set<std::string> seen;
    for (const auto& v : o.variations) {
        if (!findEntry(v.name)) return "unknown name \"" + v.name + "\"";
        if (v.values.empty()) return v.name + " has no values";
        if (!seen.insert(v.name).second) return v.name + " is varied twice";
    }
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
            return "a season of " + std::to_string(length) +
                   " days is longer than the susceptibility profile (its last point is on day " +
                   std::to_string(lastAnchor) + ")";
    // Every varied value passed its own check; the values that are not
    // varied must let the model run too (a saved file may hold any value).
    Scenario first = base;
    first.ui = nullptr;
    applyCombination(first, o.variations, 0);
    if (std::string refused = checkScenario(first); !refused.empty()) return refused;
    return {};
}

void applyCombination(Scenario& s, const std::vector<Variation>& variations, std::uint64_t index) {
    std::vector<Entry> entries;
    for (const auto& v : variations) {
        const auto e = findEntry(v.name);
        if (!e || v.values.empty()) return;  // checkSweep refuses it
        entries.push_back(*e);
    }
    const auto at = valueIndices(variations, index);
    // Selection and tracking first, then the parameters (the season length
    // among them), then the schedules, which depend on the season's length.
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t i = 0; i < variations.size(); ++i) {
            const Entry& e = entries[i];
            const Kind kind = e.field->kind;
            const Value& v = variations[i].values[at[i]];
            const int phase = kind == Kind::Select || kind == Kind::Subpops       ? 0
                              : kind == Kind::Dose || kind == Kind::Interval ? 2
                                                                             : 1;
            if (phase != pass) continue;
            switch (kind) {
                case Kind::Select: selectFungicides(s, v.first, v.second); break;
                case Kind::Subpops: s.subpopulationMode = v.first == 16 ? 1 : 0; break;
                case Kind::Real: e.field->real(s, e.fungicide) = v.real; break;
                case Kind::Integer: e.field->integer(s, e.fungicide) = static_cast<std::int16_t>(v.real); break;
                case Kind::Dose: setDoses(s, e.fungicide, v.real); break;
                case Kind::Interval: setInterval(s, e.fungicide, static_cast<int>(v.real)); break;
            }
            if ((kind == Kind::Dose || kind == Kind::Interval) && s.seasonInProgress)
                updateNextSpray(s, e.fungicide);
        }
    }
}

// ---------------------------------------------------------------------------

double Row::number(std::size_t column) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (column == 0) return static_cast<double>(index);
    if (column <= values.size()) return values[column - 1].real;
    switch (column - values.size()) {
        case 1: return outcome.yearsRun;
        case 2: return outcome.outOfControlYear;
        case 3: return outcome.effectiveLife ? outcome.effectiveLife : nan;
        case 4: return outcome.totalProfit;
        case 5: return outcome.meanLossPercent;
        case 6:
        case 7:
        case 8:
        case 9: return outcome.finalResistance[column - values.size() - 6];
        case 10: return outcome.finalLesions;
        default: return nan;
    }
}

std::vector<std::string> columnNames(const Settings& o) {
    std::vector<std::string> names{"index"};
    for (const auto& v : o.variations) names.push_back(v.name);
    for (const char* name : {"years_run", "out_of_control_year", "effective_life", "total_profit",
                             "mean_loss_percent", "final_resistance_1", "final_resistance_2", "final_resistance_3",
                             "final_resistance_4", "final_lesions"})
        names.push_back(name);
    return names;
}

std::vector<std::string> columnLabels(const Settings& o, const Scenario& s) {
    std::vector<std::string> labels{"Index"};
    for (const auto& v : o.variations) {
        const auto p = findParameter(v.name, s);
        labels.push_back(p ? p->label : v.name);
    }
    labels.push_back("Seasons Run");
    labels.push_back("Out-of-Control Year");
    labels.push_back(o.until ? "Effective Life of " + fungicideName(s, o.until->fungicide) + " (to " +
                                   shortest(o.until->percent) + " % resistant), seasons"
                             : std::string("Effective Life, seasons"));
    labels.push_back("Total Profit");
    labels.push_back("Mean Crop Loss, %");
    for (int f = 1; f <= 4; ++f) labels.push_back("Final Resistance to " + fungicideName(s, f) + ", %");
    labels.push_back("Final Lesions");
    return labels;
}

std::string header(const Settings& o) {
    std::string line;
    for (const auto& name : columnNames(o)) line += (line.empty() ? "" : ",") + name;
    return line + "\n";
}

Summary run(const Scenario& base, const Settings& o, const Control& control,
            const std::function<bool(Row&&)>& sink) {
    Summary summary;
    summary.error = checkSweep(base, o);
    if (!summary.error.empty()) return summary;
    const std::uint64_t mine = shardCombinationCount(o);
    summary.total = mine;
    auto combination = [&](std::uint64_t i) { return static_cast<std::uint64_t>(o.shardIndex) + i * o.shardCount; };

    // Chunks keep memory bounded; within a chunk the threads take
    // combinations one at a time and the rows go to the sink in order after it.
    const std::uint64_t chunk = 512;
    const int jobs = o.jobs >= 1 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    Counters counters;
    std::vector<Row> rows;
    std::vector<char> finished;
    for (std::uint64_t begin = 0; begin < mine; begin += chunk) {
        if (cancelled(control)) break;
        const std::uint64_t end = std::min(mine, begin + chunk);
        rows.assign(end - begin, Row{});
        finished.assign(end - begin, 0);
        std::atomic<std::uint64_t> next{begin};
        std::atomic<bool> failed{false};
        std::exception_ptr failure;
        std::mutex failureMutex;
        auto work = [&] {
            try {
                for (std::uint64_t i; !failed.load() && !cancelled(control) && (i = next.fetch_add(1)) < end;)
                    finished[i - begin] =
                        runCombination(base, o, combination(i), control, mine, counters, rows[i - begin]);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        };
        std::vector<std::thread> threads;
        for (int t = 1; t < jobs && static_cast<std::uint64_t>(t) < end - begin; ++t) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the ones there are do the work
            }
        }
        work();
        for (auto& t : threads) t.join();
        if (failure) std::rethrow_exception(failure);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!finished[i]) continue;
            ++summary.finished;
            if (!sink(std::move(rows[i]))) {
                summary.sinkStopped = true;
                break;
            }
        }
        if (summary.sinkStopped) break;
    }
    summary.seasons = counters.seasons;
    summary.cancelled = !summary.sinkStopped && summary.finished < mine;
    return summary;
}

std::string Result::csv() const {
    std::string text = header;
    for (const Row& row : rows) text += row.line;
    return text;
}

const Row* Result::find(std::uint64_t index) const {
    const auto at = std::lower_bound(rows.begin(), rows.end(), index,
                                     [](const Row& row, std::uint64_t i) { return row.index < i; });
    return at != rows.end() && at->index == index ? &*at : nullptr;
}

Result emptyResult(const Scenario& base, const Settings& settings) {
    Result result;
    result.settings = settings;
    result.columns = columnNames(settings);
    result.labels = columnLabels(settings, base);
    result.header = header(settings);
    result.total = shardCombinationCount(settings);
    return result;
}

Result run(const Scenario& base, const Settings& settings, const Control& control) {
    Result result = emptyResult(base, settings);
    const Summary summary = run(base, settings, control, [&](Row&& row) {
        result.rows.push_back(std::move(row));
        return true;
    });
    result.error = summary.error;
    result.total = summary.total;
    result.seasons = summary.seasons;
    result.cancelled = summary.cancelled;
    return result;
}

// ---------------------------------------------------------------------------

std::string shellQuote(std::string_view word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
    });
    if (plain) return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string commandLine(const Settings& o, const CommandOptions& options) {
    std::string line = shellQuote(options.program);
    auto word = [&line](const std::string& text) {
        line += ' ';
        line += text;
    };
    word("--years");
    word(std::to_string(o.years));
    for (const auto& v : o.variations) {
        std::string argument = v.name + "=";
        for (std::size_t i = 0; i < v.values.size(); ++i) argument += (i ? "," : "") + v.values[i].text;
        word("--vary");
        word(shellQuote(argument));
    }
    if (o.until) {
        word("--until");
        word(shellQuote(std::to_string(o.until->fungicide) + ":" + shortest(o.until->percent)));
    }
    if (options.withJobs && o.jobs >= 1) {
        word("--jobs");
        word(std::to_string(o.jobs));
    }
    if (o.shardCount > 1) {
        word("--shard");
        word(std::to_string(o.shardIndex) + "/" + std::to_string(o.shardCount));
    }
    if (!options.csvPath.empty()) {
        word("--sweep-csv");
        word(quotePath(options.csvPath));
    }
    if (!options.scenarioPath.empty()) word(quotePath(options.scenarioPath));
    return line;
}

}  // namespace sporavel::sweep
