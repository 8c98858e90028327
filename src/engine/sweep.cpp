/*
 * Turns --vary style text into lists of parameter values, checks a sweep's settings, and runs each
 * combination of the varied values for a number of seasons, giving one Row of outcomes per
 * combination. A combination is an index decoded digit by digit over the variations' value lists,
 * and a shard K/M takes indices K, K+M, K+2M and so on. run checks the settings, then either hands
 * the shard's combinations to a WorkerPool or runs them on the calling thread, and passes finished
 * rows to a sink in index order. Result keeps the rows and their CSV text, and commandLine writes
 * a shell command for the same sweep.
 */
#include "engine/sweep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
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
#include "model/document.h"
#include "model/lists.h"
#include "model/parameters.h"
#include "model/scenario.h"
#include "storage/text_output.h"

namespace sporavel::sweep {

namespace {

// The parameters are the swept rows of the parameter table
// (model/parameters.h), per-fungicide rows once for each of fungicides 1..4.
using Entry = ParameterRef;

using storage::shortest;

// Rows that are not swept give nullopt like unknown names, so each public entry point below
// refuses them.
std::optional<Entry> findEntry(std::string_view name) {
    const auto p = parameterByName(name);
    if (!p || !p->row->swept()) return std::nullopt;
    return p;
}

// Whole and Interval values must be integral and inside the row's lo..hi. checkNumber and
// parseRange rely on this split between whole and real kinds.
bool isWhole(const Entry& e) { return e.row->kind == Kind::Whole || e.row->kind == Kind::Interval; }

// The rule a swept value must keep: the row's, and for a dose a value above
// 0, since a sweep sets every dose of the schedule at once (a dose of 0 would
// leave the fungicide's spray days without a spray; select leaves it out).
ValueRule sweptRule(const Entry& e) {
    ValueRule rule = e.row->rule;
    if (e.row->kind == Kind::Dose) rule.positive = true;
    return rule;
}

// Only spaces and tabs are removed. An all-blank item becomes empty, and parseOne then refuses it.
std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// from_chars does not take a leading '+', so one is skipped here. The whole text must be read and
// the value finite, so "1.5x", "inf", "nan" and an out-of-range exponent are all refused.
bool parseReal(std::string_view text, double& v) {
    if (text.empty()) return false;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (*begin == '+') ++begin;
    auto [p, ec] = std::from_chars(begin, end, v);
    return ec == std::errc() && p == end && std::isfinite(v);
}

// No '+' is allowed here. An int overflow makes ec an error and the text is refused.
bool parseWhole(std::string_view text, int& v) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    return !text.empty() && ec == std::errc() && p == end;
}

// The bounds come from the row's own rule, which is what checkNumber tests whole kinds against.
std::string wholeRange(const Entry& e) {
    return "a whole number from " + shortest(e.row->rule.lo) + " to " + shortest(e.row->rule.hi);
}

// Selection, subpopulation and whole kinds have fixed wording. Number kinds are described from the
// swept rule, and a bound beyond ±1e308 counts as no bound. For example, a dose with lo 0 and no
// upper bound gives "a dose above 0".
std::string accepts(const Entry& e) {
    switch (e.row->kind) {
        case Kind::Select: return "pairs of sprayed fungicides A/B such as 3/1, A and B from 0 (none) to 4";
        case Kind::Subpops: return "4 or 16";
        case Kind::Whole:
        case Kind::Interval: return wholeRange(e);
        case Kind::Real:
        case Kind::Dose:
        case Kind::ProfilePoint: break;
    }
    const ValueRule rule = sweptRule(e);
    const bool bottom = rule.lo > -1e308, top = rule.hi < 1e308;
    const std::string number = e.row->kind == Kind::Dose ? "a dose" : "a number";
    // When lo is already above 0, it excludes 0 by itself, so the "from ... to" wording below is
    // used instead.
    if (rule.positive && !(rule.lo > 0.0)) return number + " above 0" + (top ? ", up to " + boundText(rule.hi) : "");
    if (bottom && top) return number + " from " + boundText(rule.lo) + " to " + boundText(rule.hi);
    if (bottom) return number + " of " + boundText(rule.lo) + " or more";
    if (top) return number + " up to " + boundText(rule.hi);
    return number;
}

// The label joins title, unit and name. For example, title "Dose", unit "l/ha" and name "dose1"
// give "Dose, l/ha (dose1)", and without a unit "Dose (dose1)".
Parameter describe(const Entry& e, const Scenario& s) {
    Parameter p;
    p.name = e.name();
    p.kind = e.row->kind;
    p.fungicide = e.fungicide;
    p.title = parameterTitle(s, e);
    p.unit = std::string(e.row->unit);
    p.label = p.title + (p.unit.empty() ? "" : ", " + p.unit) + " (" + p.name + ")";
    p.accepts = accepts(e);
    p.meaning = std::string(e.row->meaning);
    return p;
}

// Checks one number for a parameter; `text` is how the user wrote it.
std::string checkNumber(const Entry& e, const std::string& text, double real, Value& v) {
    // Every message begins with the text as written and the parameter's name, so the user can find
    // the offending item.
    const std::string name = e.name();
    const std::string bad = "bad value \"" + text + "\" for " + name + ": ";
    const ValueRule rule = sweptRule(e);
    const bool whole = isWhole(e);
    if (whole) {
        // Both a value outside lo..hi and a fractional value such as 2.5 get the same range
        // message.
        if (!(real >= rule.lo && real <= rule.hi) || real != std::floor(real)) return bad + wholeRange(e);
    } else if (rule.positive && !(real > 0.0)) {
        return bad + "it must be positive";
    }
    // The same rule as the dialogs and the season start (mutation rates in 0..100, ...).
    if (std::string refused = checkValue(e.row->name, name, real); !refused.empty()) return bad + refused;
    v.real = real;
    // The stored text is normalised. A whole value written "07" is parsed to 7 and kept as "7",
    // and this text is what the CSV and commandLine show.
    v.text = whole ? std::to_string(static_cast<int>(real)) : shortest(real);
    return {};
}

// One single value as written.
std::string parseOne(const Entry& e, const std::string& text, Value& v) {
    const std::string bad = "bad value \"" + text + "\" for " + e.name() + ": ";
    switch (e.row->kind) {
        case Kind::Select: {
            const auto slash = text.find('/');
            // The text is split at the first '/'. Each side must be a whole number from 0 to 4, so
            // "3/" and "5/1" are refused.
            if (slash == std::string::npos || !parseWhole(std::string_view(text).substr(0, slash), v.first) ||
                !parseWhole(std::string_view(text).substr(slash + 1), v.second) || v.first < 0 || v.first > 4 ||
                v.second < 0 || v.second > 4)
                return bad + "fungicide pairs are written A/B with A and B from 0 to 4";
            // The pair is packed as one number, 10·A + B. "3/1" gives 31 and "0/0" gives 0, and
            // setParameterValue and Row::number receive this number.
            v.real = 10.0 * v.first + v.second;
            v.text = std::to_string(v.first) + "/" + std::to_string(v.second);
            return {};
        }
        case Kind::Subpops:
            if (!parseWhole(text, v.first) || (v.first != 4 && v.first != 16)) return bad + "4 or 16";
            v.real = v.first;
            v.text = std::to_string(v.first);
            return {};
        case Kind::Whole:
        case Kind::Interval: {
            int n = 0;
            if (!parseWhole(text, n)) return bad + wholeRange(e);
            // The parsed int is passed on as a double, so checkNumber's range and integrality test
            // sees exactly the written value.
            return checkNumber(e, text, n, v);
        }
        case Kind::Real:
        case Kind::Dose: {
            double real = 0.0;
            if (!parseReal(text, real)) return bad + "a finite number";
            return checkNumber(e, text, real, v);
        }
        case Kind::ProfilePoint: break;
    }
    // Profile points cannot be swept. The bare prefix is returned, which is non-empty and so still
    // counts as a refusal.
    return bad;
}

// Splits at blanks.
std::vector<std::string> words(const std::string& text) {
    // Runs of blanks count as one separator, and leading or trailing blanks give no empty words.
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
    // Only the word's capitals are lowered, so keywords must be passed in lower case. "TO" and
    // "To" then match "to".
    return word.size() == keyword.size() && std::equal(word.begin(), word.end(), keyword.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           });
}

// A range "A to B in N steps" or "A to B doubling".
std::string parseRange(const Entry& e, const std::string& item, const std::vector<std::string>& w,
                       std::vector<Value>& out) {
    const std::string name = e.name();
    const std::string bad = "bad range \"" + item + "\" for " + name + ": ";
    // Exactly six words are needed for a linear range, with "steps" or "values" last. The doubling
    // form needs exactly four words.
    const bool linear = w.size() == 6 && sameWord(w[3], "in") && (sameWord(w[5], "steps") || sameWord(w[5], "values"));
    const bool doubling = w.size() == 4 && sameWord(w[3], "doubling");
    if (!linear && !doubling) return bad + "write A to B in N steps, or A to B doubling";
    // A selection pair or a subpopulation count has no numeric order to step along.
    if (e.row->kind == Kind::Select || e.row->kind == Kind::Subpops)
        return bad + "ranges are for numbers; list the values, separated by commas";
    double a = 0.0, b = 0.0;
    if (!parseReal(w[0], a) || !parseReal(w[2], b)) return bad + "A and B must be finite numbers";
    std::vector<double> numbers;
    if (linear) {
        int n = 0;
        if (!parseWhole(w[4], n) || n < 2 || static_cast<std::uint64_t>(n) > kMaxCombinations)
            return bad + "the number of steps must be a whole number from 2 to " + std::to_string(kMaxCombinations);
        for (int i = 0; i < n; ++i) {
            // The points are evenly spaced with both ends included, and B may be below A. For
            // example, "0 to 1 in 5 steps" gives 0, 0.25, 0.5, 0.75, 1. The last point is set to B
            // itself so rounding cannot move it.
            double x = i + 1 == n ? b : a + (b - a) * i / (n - 1);
            // Kept to 12 significant digits, so 0.1 to 1 gives 0.3 and not 0.30000000000000004.
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.12g", x);
            // Read back from the 12-digit text, which always parses, so x becomes the rounded
            // value.
            parseReal(buf, x);
            numbers.push_back(x);
        }
    } else {
        if (!(a > 0.0) || !(b >= a)) return bad + "doubling needs a first value above 0 and a last value no smaller";
        // The 1e-12 tolerance keeps a last value that rounding put a hair above B. For example, "1
        // to 10 doubling" gives 1, 2, 4 and 8.
        for (double x = a; x <= b * (1.0 + 1e-12); x *= 2.0) {
            numbers.push_back(x);
            // Stopping one value past the cap ends a very long doubling quickly. parseValuesOf
            // then refuses it as too many values.
            if (numbers.size() > kMaxCombinations) break;
        }
    }
    for (double x : numbers) {
        Value v;
        if (std::string problem = checkNumber(e, shortest(x), x, v); !problem.empty()) {
            // For whole kinds a generated step may be fractional. For example, "1 to 2 in 3 steps"
            // gives 1.5, and the message names that value instead of the text the user wrote.
            if (isWhole(e)) return bad + "it gives " + shortest(x) + ", but " + name + " needs " + accepts(e);
            return problem;
        }
        out.push_back(std::move(v));
    }
    return {};
}

std::string parseValuesOf(const Entry& e, std::string_view text, std::vector<Value>& out) {
    // Items are separated by commas, and each is either a range, whose second word is "to", or a
    // single value. Values keep their written order and repeats are kept. An empty item, as after
    // a trailing comma, reaches parseOne as "" and is refused.
    out.clear();
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        const std::string item =
            trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const auto w = words(item);
        if (w.size() >= 2 && sameWord(w[1], "to")) {
            if (std::string problem = parseRange(e, item, w, out); !problem.empty()) return problem;
        } else {
            Value v;
            if (std::string problem = parseOne(e, item, v); !problem.empty()) return problem;
            out.push_back(std::move(v));
        }
        // The cap is checked after each item, so a long list stops at the first item that passes
        // it.
        if (out.size() > kMaxCombinations) return "too many values for " + e.name();
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return {};
}

// The value index of every variation for combination `index`; the first
// variation varies slowest.
std::vector<std::size_t> valueIndices(const std::vector<Variation>& variations, std::uint64_t index) {
    // The index is decoded as a mixed-radix number, with the last variation as the lowest digit.
    // With 2 and 3 values, index 4 gives at[1] = 4 % 3 = 1, then 4 / 3 = 1 and at[0] = 1 % 2 = 1.
    std::vector<std::size_t> at(variations.size());
    for (std::size_t i = variations.size(); i-- > 0;) {
        at[i] = static_cast<std::size_t>(index % variations[i].values.size());
        index /= variations[i].values.size();
    }
    return at;
}

// The fields follow columnNames. An effective life of 0 means the threshold was never reached, and
// that field is left empty.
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

// What the workers share about progress, and the sweep's own stop.
struct Counters {
    // The mutex guards both counts. Progress callbacks are called under it, so they never overlap
    // across workers.
    std::mutex mutex;
    std::uint64_t combinations = 0;
    std::uint64_t seasons = 0;
    // Set when the sweep ends early of itself (the sink answered false, or a
    // worker threw): the running combinations stop before their next season.
    std::atomic<bool> stopping{false};
};

// Runs one combination into `row`; false when it was cancelled before its end.
bool runCombination(const Scenario& base, const Settings& o, std::uint64_t index, const Control& control,
                    std::uint64_t total, Counters& counters, Row& row) {
    // A document of its own: no user interface, no report.
    Document d(base);
    Scenario& s = d.scenario;
    // Each combination starts from its own copy of the base scenario, so workers share no scenario
    // state.
    applyCombination(s, o.variations, index);
    Outcome& r = row.outcome;
    int season = 0;
    double lossSum = 0.0;
    int seasonsEnded = 0;
    const auto outcome = runSeasons(
        d, o.years, std::nullopt,
        [&](const Scenario& sc, int) {
            // Without toDay, each run step finishes a season, so this counts seasons from 1.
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
            // The effective life is the first season in which the chosen fungicide's resistance
            // reaches the threshold, and later seasons do not change it.
            if (o.until && r.effectiveLife == 0 &&
                sc.fungicides[o.until->fungicide].resistancePercent >= o.until->percent)
                r.effectiveLife = season;
        },
        [&] {
            // Asked before each season, so a cancel or a pool stop ends a combination between
            // seasons, never inside one.
            return (control.cancel && control.cancel->load(std::memory_order_relaxed)) ||
                   counters.stopping.load(std::memory_order_relaxed);
        });
    // Without a progress callback, the seasons are added once in bulk instead of taking the lock
    // after each season.
    if (!control.progress) {
        std::lock_guard lock(counters.mutex);
        counters.seasons += static_cast<std::uint64_t>(outcome.seasonsRun);
    }
    // A stopped combination gives no row, no finished callback and no combination count, but its
    // seasons are already counted.
    if (outcome.stopped) return false;
    r.yearsRun = outcome.seasonsRun;
    // Both end the run: no further season can follow.
    if (outcome.outOfControl || outcome.numbersOutOfRange) r.outOfControlYear = s.year;
    // Profit and loss cover only seasons that ended normally. The mean is 0 when none did.
    r.meanLossPercent = seasonsEnded ? lossSum / seasonsEnded : 0.0;
    // Fungicides are numbered 1..4 in the scenario, but finalResistance is indexed 0..3.
    for (int f = 0; f < 4; ++f) r.finalResistance[f] = s.fungicides[f + 1].resistancePercent;
    r.finalLesions = s.totalLesions;
    row.index = index;
    const auto at = valueIndices(o.variations, index);
    row.values.clear();
    for (std::size_t i = 0; i < at.size(); ++i) row.values.push_back(o.variations[i].values[at[i]]);
    row.line = resultLine(index, row.values, r);
    {
        // finished is called under the same mutex, in order of completion, not of index. Only the
        // sink in run sees rows in index order.
        std::lock_guard lock(counters.mutex);
        ++counters.combinations;
        if (control.progress) control.progress({counters.combinations, total, counters.seasons});
        if (control.finished) control.finished(row);
    }
    return true;
}

bool cancelled(const Control& c) { return c.cancel && c.cancel->load(std::memory_order_relaxed); }

// The combinations of one sweep on worker threads started once: each worker
// takes the next combination until none is left, and a finished row waits in
// its slot until every earlier one is done, for the calling thread to take
// them out in index order. A worker more than kMaxHeldRows ahead of the
// oldest row not yet taken out waits for it.
class WorkerPool {
public:
    // The ring holds at most kMaxHeldRows rows, and fewer when the sweep itself is smaller.
    WorkerPool(const Scenario& base, const Settings& o, const Control& control, std::uint64_t total, Counters& counters)
        : base_(base),
          o_(o),
          control_(control),
          total_(total),
          counters_(counters),
          slots_(static_cast<std::size_t>(std::min<std::uint64_t>(total, kMaxHeldRows))) {}

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Stops and joins the workers also when the sink threw.
    ~WorkerPool() { stop(); }

    // Starts up to `jobs` workers; the number started (0 when no thread could be had).
    int start(int jobs) {
        // Each thread is created while mutex_ is held. A worker must take that lock before it can
        // decrement running_, so the count is raised before any worker can lower it.
        for (int t = 0; t < jobs; ++t) {
            try {
                std::lock_guard lock(mutex_);
                threads_.emplace_back([this] { work(); });
                ++running_;
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the ones there are do the work
            }
        }
        // Counts only the threads that were created. If creation fails at once, run falls back to
        // the calling thread.
        return static_cast<int>(threads_.size());
    }

    enum class Next { Finished, Cancelled, End };

    // Waits for the oldest combination not yet taken out. Finished: its row
    // is in `row`; Cancelled: it stopped before its end; End: there is none
    // (every combination was taken out, or the workers stopped before
    // starting it, or one threw).
    Next next(Row& row) {
        std::unique_lock lock(mutex_);
        rowDone_.wait(
            lock, [&] { return failure_ || taken_ >= total_ || slot(taken_).state != State::Empty || running_ == 0; });
        if (failure_ || taken_ >= total_) return Next::End;
        Slot& s = slot(taken_);
        // The workers ended before filling this slot, so no further row can arrive.
        if (s.state == State::Empty) return Next::End;
        // A Cancelled slot is taken out like a finished one, so the caller's loop moves past it to
        // the next index.
        const Next answer = s.state == State::Finished ? Next::Finished : Next::Cancelled;
        if (answer == Next::Finished) row = std::move(s.row);
        s.state = State::Empty;
        ++taken_;
        // Taking a row out frees a slot, so a worker that waits for room can go on.
        if (waitingForRoom_ > 0) roomFreed_.notify_all();
        return answer;
    }

    // No worker starts another combination and the running ones stop before
    // their next season; returns once every worker has ended.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock. A worker between testing its room predicate and sleeping cannot
            // then miss the wake-up below.
            counters_.stopping = true;
        }
        roomFreed_.notify_all();
        // run calls stop and then the destructor calls it again. joinable skips threads already
        // joined.
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

    // Throws again, on the calling thread, what a worker threw.
    void rethrow() {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    enum class State { Empty, Finished, Cancelled };
    struct Slot {
        Row row;
        State state = State::Empty;
    };

    // A worker fills slot(i) only while i < taken_ + size, so no two combinations not yet taken
    // out share a slot. With size 4 and taken_ 2, i may be 2 to 5, and 5 uses the slot that held
    // 1, already taken.
    Slot& slot(std::uint64_t i) { return slots_[static_cast<std::size_t>(i % slots_.size())]; }

    bool stopping() const { return counters_.stopping.load(std::memory_order_relaxed); }

    void work() {
        try {
            while (!stopping() && !cancelled(control_)) {
                // The atomic counter hands each position to exactly one worker.
                const std::uint64_t i = nextIndex_.fetch_add(1);
                if (i >= total_) break;
                {
                    std::unique_lock lock(mutex_);
                    ++waitingForRoom_;
                    // The worker waits while its slot still holds a row the calling thread has not
                    // taken out.
                    roomFreed_.wait(lock, [&] { return i < taken_ + slots_.size() || stopping(); });
                    --waitingForRoom_;
                    if (stopping()) break;
                }
                // The slot is this worker's alone until its state says otherwise.
                Slot& s = slot(i);
                s.row = Row{};
                // Shard positions map to combination indices. In shard 1/3, position 2 is
                // combination 1 + 2·3 = 7.
                const std::uint64_t index = static_cast<std::uint64_t>(o_.shardIndex) + i * o_.shardCount;
                const bool finished = runCombination(base_, o_, index, control_, total_, counters_, s.row);
                std::lock_guard lock(mutex_);
                s.state = finished ? State::Finished : State::Cancelled;
                // Only the oldest outstanding combination can wake next. Later rows are seen
                // without waiting once taken_ reaches their slot.
                if (i == taken_) rowDone_.notify_one();
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            // Only the first exception is kept. Stopping the others and waking those waiting for
            // room lets every worker end so stop can join them.
            if (!failure_) failure_ = std::current_exception();
            counters_.stopping = true;
            roomFreed_.notify_all();
        }
        std::lock_guard lock(mutex_);
        // Always reached, also after an exception, so next can see running_ reach 0.
        --running_;
        rowDone_.notify_one();
    }

    const Scenario& base_;
    const Settings& o_;
    const Control& control_;
    const std::uint64_t total_;
    Counters& counters_;
    std::vector<Slot> slots_;
    std::atomic<std::uint64_t> nextIndex_{0};
    std::mutex mutex_;  // guards what follows, and the slots' states
    std::condition_variable rowDone_;
    std::condition_variable roomFreed_;
    std::uint64_t taken_ = 0;  // combinations taken out by the calling thread
    int running_ = 0;
    int waitingForRoom_ = 0;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

// Quoted for a shell when needed; a relative path that begins with '-' (or
// is "-") would be read as an option or as a standard stream: "./" keeps it
// a file name.
std::string quotePath(const std::string& path) {
    // For example, "-out.csv" becomes "./-out.csv", while an absolute path is left as it is.
    return shellQuote(!path.empty() && path[0] == '-' ? "./" + path : path);
}

}  // namespace

// ---------------------------------------------------------------------------

std::vector<Parameter> parameters(const Scenario& s) {
    // One description per listed parameter, in list order.
    std::vector<Parameter> out;
    for (const Entry& e : listedParameters(true)) out.push_back(describe(e, s));
    return out;
}

std::optional<Parameter> findParameter(std::string_view name, const Scenario& s) {
    const auto e = findEntry(name);
    if (!e) return std::nullopt;
    return describe(*e, s);
}

std::string validNames() {
    std::string names, line;
    for (const Entry& e : listedParameters(true)) {
        const std::string name = e.name();
        // Names are packed into lines of at most 74 characters, each indented four spaces. A
        // single name longer than that sits on a line of its own.
        if (!line.empty() && line.size() + 1 + name.size() > 74) {
            names += "    " + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + name;
    }
    return names + "    " + line + "\n";
}

std::string currentValue(const Scenario& s, std::string_view name) {
    const auto e = findEntry(name);
    if (!e) return {};
    // Unknown names and values parameterValue cannot give both produce an empty string.
    const auto value = parameterValue(s, *e);
    if (!value) return {};  // an interval the schedule does not show
    switch (e->row->kind) {
        case Kind::Select:
            // The pair is written as parseOne reads it, so the text can be pasted back into
            // --vary.
            return std::to_string(s.selectedFungicides[0]) + "/" + std::to_string(s.selectedFungicides[1]);
        case Kind::Whole:
        case Kind::Interval:
        case Kind::Subpops: return std::to_string(static_cast<int>(*value));
        case Kind::Real:
        case Kind::Dose:
        case Kind::ProfilePoint: break;
    }
    return shortest(*value);
}

std::string parseValues(std::string_view name, std::string_view text, std::vector<Value>& out) {
    const auto e = findEntry(name);
    if (!e) return "unknown parameter \"" + std::string(name) + "\"";
    return parseValuesOf(*e, text, out);
}

std::string parseVariation(const std::string& argument, Variation& out) {
    // The text is split at the first '='. Everything after it is the value list.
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
        // The product is capped as soon as it passes kMaxCombinations, so it cannot overflow. No
        // variations give 1, the base scenario alone, and an empty value list gives 0.
        total *= v.values.size();
        if (total > kMaxCombinations) return kMaxCombinations + 1;
    }
    return total;
}

std::uint64_t shardCombinationCount(const Settings& o) {
    const std::uint64_t total = combinationCount(o.variations);
    if (o.shardCount < 1 || o.shardIndex < 0 || total <= static_cast<std::uint64_t>(o.shardIndex)) return 0;
    // This is the count of K, K+M, ... below the total, rounded up. A total of 10 in shard 1/3
    // gives (10 − 1 + 2) / 3 = 3, for combinations 1, 4 and 7. A bad shard, or K at or past the
    // total, gives 0.
    return (total - o.shardIndex + o.shardCount - 1) / o.shardCount;
}

namespace {

bool seasonRunning(const Scenario& s) { return s.seasonInProgress && !s.seasonFinished; }

// A season of `length` days needs the susceptibility profile to reach its last day.
std::string profileCoverProblem(const Scenario& s, int length) {
    // With no anchors the last point counts as day −1, so every length is refused. With a last
    // anchor on day 120, length 120 passes and 121 does not.
    const int lastAnchor = s.anchors.empty() ? -1 : s.anchors.back().day;
    if (length <= lastAnchor) return {};
    return "a season of " + std::to_string(length) +
           " days is longer than the susceptibility profile (its last point is on day " + std::to_string(lastAnchor) +
           ")";
}

}  // namespace

// Sets one parameter outside a sweep, with the same ordering rules as a single combination.
std::string applyValue(Scenario& s, const Variation& v) {
    const auto e = findEntry(v.name);
    if (!e) return "unknown name \"" + v.name + "\"";
    if (v.values.size() != 1) return "one value is needed for " + v.name;
    // Parameters marked kBetweenSeasons are refused while a season runs but not after it has
    // finished.
    if (seasonRunning(s) && (e->row->flags & kBetweenSeasons))
        return v.name + " cannot change while the scenario's season is in progress";
    if (v.name == "seasonLength")
        if (std::string problem = profileCoverProblem(s, static_cast<int>(v.values[0].real)); !problem.empty())
            return problem;
    // Index 0 of a single one-value variation picks that value.
    applyCombination(s, {v}, 0);
    s.scenarioModified = 1;
    return {};
}

std::string checkSweep(const Scenario& base, const Settings& o) {
    // The checks run in order and only the first problem is returned.
    if (o.years < 1 || o.years > kMaxYears)
        return "the number of seasons must be a whole number from 1 to " + std::to_string(kMaxYears);
    if (o.shardCount < 1 || o.shardCount > 1000000 || o.shardIndex < 0 || o.shardIndex >= o.shardCount)
        return "a shard K/M needs M from 1 to 1000000 and K from 0 to M-1";
    if (o.until && (o.until->fungicide < 1 || o.until->fungicide > 4 || !(o.until->percent >= 0.0) ||
                    !(o.until->percent <= 100.0)))
        return "effective life needs a fungicide from 1 to 4 and a percentage from 0 to 100";
    std::set<std::string> seen;
    for (const auto& v : o.variations) {
        if (!findEntry(v.name)) return "unknown name \"" + v.name + "\"";
        if (v.values.empty()) return v.name + " has no values";
        // A name varied twice would make applyCombination set the same parameter twice per
        // combination, so it is refused here.
        if (!seen.insert(v.name).second) return v.name + " is varied twice";
    }
    if (combinationCount(o.variations) > kMaxCombinations)
        return "more than " + std::to_string(kMaxCombinations) + " combinations";
    const bool running = seasonRunning(base);
    for (const auto& v : o.variations) {
        // findEntry cannot fail here, because the first loop already refused unknown names.
        if (running && (findEntry(v.name)->row->flags & kBetweenSeasons))
            return v.name + " cannot be varied while the scenario's season is in progress";
    }
    // Every season length that a combination runs must be covered by the profile.
    std::vector<int> lengths{base.seasonLength};
    // A varied season length replaces the base length. Otherwise only the base length has to be
    // covered.
    for (const auto& v : o.variations)
        if (v.name == "seasonLength") {
            lengths.clear();
            for (const auto& value : v.values) lengths.push_back(static_cast<int>(value.real));
        }
    for (int length : lengths)
        if (std::string problem = profileCoverProblem(base, length); !problem.empty()) return problem;
    // Every varied value passed its own check; the values that are not
    // varied must let the model run too (a saved file may hold any value).
    Scenario first = base;
    applyCombination(first, o.variations, 0);
    // Only combination 0 is checked as a whole scenario. The other combinations differ from it
    // only in varied values that already passed their own checks.
    if (std::string refused = checkScenario(first); !refused.empty()) return refused;
    return {};
}

void applyCombination(Scenario& s, const std::vector<Variation>& variations, std::uint64_t index) {
    std::vector<Entry> entries;
    for (const auto& v : variations) {
        const auto e = findEntry(v.name);
        // Unknown names or empty lists leave the scenario unchanged.
        if (!e || v.values.empty()) return;  // checkSweep refuses it
        entries.push_back(*e);
    }
    const auto at = valueIndices(variations, index);
    // Selection and tracking first, then the parameters (the season length
    // among them), then the schedules, which depend on the season's length.
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t i = 0; i < variations.size(); ++i) {
            const Entry& e = entries[i];
            const Kind kind = e.row->kind;
            // Phase 0 holds selection and subpopulations, phase 2 doses and intervals, and phase 1
            // everything else. Within a phase, variations are set in their listed order.
            const int phase = kind == Kind::Select || kind == Kind::Subpops  ? 0
                              : kind == Kind::Dose || kind == Kind::Interval ? 2
                                                                             : 1;
            if (phase == pass) setParameterValue(s, e, variations[i].values[at[i]].real);
        }
    }
}

// ---------------------------------------------------------------------------

double Row::number(std::size_t column) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Columns follow columnNames. Column 0 is the index, then one column per variation with its
    // numeric value, where a pair is 10·A + B.
    if (column == 0) return static_cast<double>(index);
    if (column <= values.size()) return values[column - 1].real;
    // With 2 variations, column 3 is years run, column 6 is total profit, and column 9 is
    // resistance to fungicide 2, because 9 − 2 − 6 = 1. Columns past the last give NaN.
    switch (column - values.size()) {
        case 1: return outcome.yearsRun;
        case 2: return outcome.outOfControlYear;
        // An effective life of 0, never reached, is NaN so that it stays out of numeric summaries.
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

bool lifeCutShort(const Settings& o, const Row& row) {
    // True when the run ended early, through being out of control or out of range, before the
    // threshold was reached, so the effective life could not be measured.
    return o.until.has_value() && row.outcome.effectiveLife == 0 && row.outcome.outOfControlYear > 0;
}

std::vector<std::string> columnNames(const Settings& o) {
    // This order must match resultLine and Row::number.
    std::vector<std::string> names{"index"};
    for (const auto& v : o.variations) names.push_back(v.name);
    for (const char* name :
         {"years_run", "out_of_control_year", "effective_life", "total_profit", "mean_loss_percent",
          "final_resistance_1", "final_resistance_2", "final_resistance_3", "final_resistance_4", "final_lesions"})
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
    labels.push_back(o.until ? "Effective Life of " + fungicideShownName(s, o.until->fungicide) + " (to " +
                                   shortest(o.until->percent) + " % resistant), seasons"
                             : std::string("Effective Life, seasons"));
    labels.push_back("Total Profit");
    labels.push_back("Mean Crop Loss, %");
    for (int f = 1; f <= 4; ++f) labels.push_back("Final Resistance to " + fungicideShownName(s, f) + ", %");
    labels.push_back("Final Lesions");
    return labels;
}

std::string header(const Settings& o) {
    std::string line;
    for (const auto& name : columnNames(o)) line += (line.empty() ? "" : ",") + name;
    return line + "\n";
}

Summary run(const Scenario& base, const Settings& o, const Control& control, const std::function<bool(Row&&)>& sink) {
    Summary summary;
    summary.error = checkSweep(base, o);
    if (!summary.error.empty()) return summary;
    const std::uint64_t mine = shardCombinationCount(o);
    summary.total = mine;
    // Every row goes to the sink on this thread as soon as it and every
    // earlier one are done.
    auto hand = [&](Row&& row) {
        ++summary.finished;
        if (!sink(std::move(row))) summary.sinkStopped = true;
        return !summary.sinkStopped;
    };
    // A jobs setting below 1 means one per hardware thread. hardware_concurrency may report 0, and
    // max keeps that at 1.
    const int jobs = o.jobs >= 1 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    Counters counters;
    bool ranOnWorkers = false;
    if (jobs > 1 && mine > 1) {
        WorkerPool pool(base, o, control, mine, counters);
        // The pool never starts more threads than the shard has combinations.
        ranOnWorkers = pool.start(static_cast<int>(std::min<std::uint64_t>(jobs, mine))) > 0;
        // Cancelled entries are skipped and the loop asks for the next one.
        for (Row row; ranOnWorkers;) {
            const WorkerPool::Next next = pool.next(row);
            if (next == WorkerPool::Next::End) break;
            if (next == WorkerPool::Next::Finished && !hand(std::move(row))) break;
        }
        // Stopping first ends and joins every worker, also after the sink refused. Only then is a
        // worker's exception thrown again, so no Summary is returned in that case.
        pool.stop();
        pool.rethrow();
    }
    if (!ranOnWorkers) {
        // One thread: the combinations run here, one after another.
        for (std::uint64_t i = 0; i < mine && !cancelled(control); ++i) {
            Row row;
            const std::uint64_t index = static_cast<std::uint64_t>(o.shardIndex) + i * o.shardCount;
            // A cancelled combination makes runCombination return false, so hand is not called.
            // The loop condition then ends the loop.
            if (runCombination(base, o, index, control, mine, counters, row) && !hand(std::move(row))) break;
        }
    }
    summary.seasons = counters.seasons;
    // Any shortfall not caused by the sink counts as cancelled. Rows missing because the pool
    // ended early count too.
    summary.cancelled = !summary.sinkStopped && summary.finished < mine;
    return summary;
}

std::string Result::csv() const {
    std::string text = header;
    // Without positions the rows are already in index order. Otherwise they are written in index
    // order, skipping indices that have no row.
    if (positions.empty()) {
        for (const Row& row : rows) text += row.line;
    } else {
        for (std::size_t at : positions)
            if (at != kNoRow) text += rows[at].line;
    }
    return text;
}

void Result::add(Row row) {
    // A repeated index counts as out of order too.
    const bool inOrder = positions.empty() && (rows.empty() || rows.back().index < row.index);
    if (!inOrder && positions.empty()) {
        // The first row out of order: from now on every row's place is kept.
        std::uint64_t last = row.index;
        for (const Row& r : rows) last = std::max(last, r.index);
        positions.assign(static_cast<std::size_t>(last) + 1, kNoRow);
        for (std::size_t i = 0; i < rows.size(); ++i) positions[static_cast<std::size_t>(rows[i].index)] = i;
    }
    if (!positions.empty()) {
        if (row.index >= positions.size()) positions.resize(static_cast<std::size_t>(row.index) + 1, kNoRow);
        positions[static_cast<std::size_t>(row.index)] = rows.size();
    }
    rows.push_back(std::move(row));
}

void Result::sortRows() {
    // After sorting, the rows are in order and find uses binary search again. With repeats, the
    // stable sort keeps their arrival order and find returns the first.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.index < b.index; });
    positions.clear();
}

const Row* Result::find(std::uint64_t index) const {
    if (!positions.empty()) {
        if (index >= positions.size() || positions[static_cast<std::size_t>(index)] == kNoRow) return nullptr;
        return &rows[positions[static_cast<std::size_t>(index)]];
    }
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
    // The sink sees rows in index order, so positions stays empty and csv and find need no map.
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
    // A word made only of letters, digits and _@%+=:,./- is returned as it is. Anything else,
    // including the empty word, is put in single quotes.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
    });
    if (plain) return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        // A quote closes the quoting, adds an escaped quote and reopens it. So it's becomes
        // 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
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
        // Values are joined with their stored normalised texts. For example, seasonLength with 100
        // and 120 gives the plain word seasonLength=100,120, which needs no quotes.
        for (std::size_t i = 0; i < v.values.size(); ++i) argument += (i ? "," : "") + v.values[i].text;
        word("--vary");
        word(shellQuote(argument));
    }
    if (o.until) {
        word("--until");
        word(shellQuote(std::to_string(o.until->fungicide) + ":" + shortest(o.until->percent)));
    }
    // A jobs value below 1 means one per hardware thread, so it is left out.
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
    // The scenario path comes last, as a plain argument after all the options.
    if (!options.scenarioPath.empty()) word(quotePath(options.scenarioPath));
    return line;
}

}  // namespace sporavel::sweep
