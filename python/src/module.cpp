// sporavel._core: the core's scenarios, seasons and sweeps for Python.
//
// Everything the package does in C++ is here, in four parts: a scenario with
// its own quiet user interface (Session), parameters by name, running
// seasons, and sweeps. The pure-Python layer (sporavel/__init__.py) gives it
// its shape: types of values, tables, errors with close names, clusters.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/seasons.h"
#include "engine/sweep.h"
#include "model/checks.h"
#include "model/dates.h"
#include "model/defaults.h"
#include "model/document.h"
#include "model/fungicide_store.h"
#include "model/lists.h"
#include "model/parameters.h"
#include "model/profile_edit.h"
#include "model/scenario.h"
#include "model/schedule_edit.h"
#include "model/user_interface.h"
#include "report/day_records.h"
#include "report/history.h"
#include "storage/season_file.h"
#include "storage/text_output.h"

namespace py = pybind11;
using namespace sporavel;

namespace {

// ---------------------------------------------------------------------------
// A scenario with its own user interface: quiet, answering as the batch
// runner does, and keeping the texts of the messages the core shows.

class KeptMessages : public UserInterface {
public:
    // Only the text is kept; the title and icon are dropped. Texts pile up until
    // Session::takeMessages clears them.
    void message(const std::string& text, const std::string&, MessageIcon) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Thrown as sporavel.FileError (registered below).
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The core reports through doc.ui, which each constructor points at this session's own ui. The
// core's messages therefore end up in ui.messages. Copy assignment is deleted because s is a
// reference and busy is a mutex.
struct Session {
    KeptMessages ui;
    Document doc;  // its own: a copied session shares no interface and writes no report
    // doc is declared before s, so it is built before s is bound to its scenario.
    Scenario& s = doc.scenario;
    std::mutex busy;  // held while seasons run with the interpreter released

    Session() : doc(builtInScenario()) { doc.ui = &ui; }
    // Only the scenario is copied. The new session starts with no messages and a fresh mutex, and
    // its doc.ui points at its own ui.
    Session(const Session& other) : doc(other.s) { doc.ui = &ui; }
    Session& operator=(const Session&) = delete;
    // The messages shown since the last call, joined by blank lines.
    std::string takeMessages() {
        // The messages "A" and "B" give "A\n\nB". The list is emptied, so the next call returns
        // only newer messages.
        std::string text;
        for (const auto& m : ui.messages) text += (text.empty() ? "" : "\n\n") + m;
        ui.messages.clear();
        return text;
    }
};

// Held by every call that reads or changes a session: a scenario that is
// running its seasons in another thread is refused, not raced with.
class Use {
public:
    // try_to_lock never waits. If busy is held, for example by a run with the interpreter
    // released, the call throws at once. The lock is released when the Use goes out of scope at
    // the end of the calling function.
    explicit Use(Session& session) : lock_(session.busy, std::try_to_lock) {
        if (!lock_.owns_lock()) throw std::runtime_error("the scenario is running seasons in another thread");
    }

private:
    std::unique_lock<std::mutex> lock_;
};

// A season that has reached its end still has seasonInProgress set, but it does not count as
// running.
bool seasonRunning(const Scenario& s) { return s.seasonInProgress && !s.seasonFinished; }

// On failure, the texts the core showed during loading become the FileError text, or "cannot read
// <path>" if there were none. On success those texts are discarded.
std::unique_ptr<Session> loadSession(const std::string& path) {
    auto session = std::make_unique<Session>();
    if (!storage::loadSeason(session->doc, path, path)) {
        std::string text = session->takeMessages();
        throw FileError(text.empty() ? "cannot read " + path : text);
    }
    session->takeMessages();
    return session;
}

std::unique_ptr<Session> sessionFromBytes(const py::bytes& data) {
    const std::string bytes = data;
    auto session = std::make_unique<Session>();
    // The decode works on a copy of the fresh session's scenario, so the session keeps its
    // built-in scenario unless decoding returns Ok.
    Scenario decoded = session->s;
    const auto result =
        storage::decodeSeason(decoded, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // NotSporavel and OtherVersion get their own texts; every other non-Ok result is reported as a
    // damaged file.
    if (result != storage::DecodeResult::Ok)
        throw FileError(result == storage::DecodeResult::NotSporavel    ? "not a saved season file"
                        : result == storage::DecodeResult::OtherVersion ? "a saved season file of another version"
                                                                        : "a damaged saved season file");
    session->s = std::move(decoded);
    return session;
}

py::bytes sessionBytes(Session& session) {
    Use use(session);
    const auto image = storage::encodeSeason(session.s);
    return py::bytes(reinterpret_cast<const char*>(image.data()), image.size());
}

void saveSession(Session& session, const std::string& path) {
    Use use(session);
    // Earlier messages are dropped first, so a failure's text holds only what saving showed.
    session.takeMessages();
    if (!storage::saveSeason(session.doc, path)) {
        std::string text = session.takeMessages();
        throw FileError(text.empty() ? "cannot write " + path : text);
    }
}

// ---------------------------------------------------------------------------
// Parameters by the names sweeps vary them by.

// The one place that looks a parameter up by its name.
std::optional<sweep::Parameter> lookUpParameter(const Scenario& s, std::string_view name) {
    // Every lookup by name in this module goes through here: get, set, sweeps and the
    // per-variation kinds in runSweep.
    return sweep::findParameter(name, s);
}

const char* kindName(ParameterKind kind) {
    switch (kind) {
        case ParameterKind::Real: return "real";
        case ParameterKind::Whole: return "integer";
        case ParameterKind::Dose: return "dose";
        case ParameterKind::Interval: return "interval";
        case ParameterKind::Select: return "select";
        case ParameterKind::Subpops: return "subpops";
        case ParameterKind::ProfilePoint: return "profile";
    }
    // Reached only for a kind value outside the enumerators listed above.
    return "";
}

// One dict per parameter, in the order sweep::parameters gives them. "range" carries the
// parameter's accepts text.
py::list parameterTable(Session& session) {
    Use use(session);
    py::list rows;
    for (const auto& p : sweep::parameters(session.s)) {
        py::dict row;
        row["name"] = p.name;
        row["title"] = p.title;
        row["unit"] = p.unit;
        row["label"] = p.label;
        row["range"] = p.accepts;
        row["meaning"] = p.meaning;
        row["kind"] = kindName(p.kind);
        row["fungicide"] = p.fungicide;
        rows.append(row);
    }
    return rows;
}

// The value as text ("12", "0.5", "3/1"; empty for an interval the schedule
// does not show); KeyError for an unknown name.
std::string parameterText(Session& session, const std::string& name) {
    Use use(session);
    // The name is checked first, so an unknown name raises KeyError rather than reaching
    // currentValue.
    if (!lookUpParameter(session.s, name)) throw py::key_error(name);
    return sweep::currentValue(session.s, name);
}

// Sets a parameter from its text with the checks of a sweep's values; the
// scenario changes only when the value is accepted.
void setParameterText(Session& session, const std::string& name, const std::string& text) {
    Use use(session);
    Scenario& s = session.s;
    const auto parameter = lookUpParameter(s, name);
    if (!parameter) throw py::key_error(name);
    sweep::Variation variation;
    variation.name = name;
    // The text is parsed as a sweep's values are, and it must give exactly one value. For example,
    // "1 to 2 in 3 steps" gives three values and is refused. Parse problems are raised together
    // with the range the parameter accepts.
    std::string problem = sweep::parseValues(name, text, variation.values);
    if (problem.empty() && variation.values.size() != 1) problem = "one value is needed for " + name;
    if (!problem.empty()) throw py::value_error(problem + "; " + name + " takes " + parameter->accepts);
    // applyValue may still refuse a value that parsed; its text becomes the ValueError.
    if (const std::string refused = sweep::applyValue(s, variation); !refused.empty()) throw py::value_error(refused);
}

// ---------------------------------------------------------------------------
// Schedules, the profile, names and colours.

py::list schedule(Session& session, int f) {
    Use use(session);
    if (f < 1 || f > kRealFungicides) throw py::value_error("fungicides are numbered 1 to 4");
    py::list pairs;
    // A day of 0 marks an empty slot, so only used entries are returned, as (day, dose) in stored
    // order.
    for (const auto& e : session.s.fungicides[f].schedule)
        if (e.day != 0) pairs.append(py::make_tuple(e.day, e.dose));
    return pairs;
}

void setSchedule(Session& session, int f, const std::vector<std::pair<int, double>>& pairs) {
    Use use(session);
    if (f < 1 || f > kRealFungicides) throw py::value_error("fungicides are numbered 1 to 4");
    if (pairs.size() > static_cast<std::size_t>(kScheduleEntries))
        throw py::value_error("a schedule holds at most " + std::to_string(kScheduleEntries) + " applications");
    Scenario& s = session.s;
    // All four fungicides' current tables are taken, and only fungicide f's (index f - 1) is
    // cleared and refilled. An empty list therefore commits an empty table for f.
    ScheduleTables tables = scheduleTables(s);
    tables[f - 1] = ScheduleTable{};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto [day, dose] = pairs[i];
        // Spray days are checked against the longest season a file can hold, not against the
        // scenario's current seasonLength.
        if (day < 1 || day > storage::kMaxSeasonLength)
            throw py::value_error("the spray day " + std::to_string(day) + " is not a day from 1 to " +
                                  std::to_string(storage::kMaxSeasonLength));
        if (const std::string refused = checkValue("dose", "The dose on day " + std::to_string(day), dose);
            !refused.empty())
            throw py::value_error(refused);
        tables[f - 1][i] = ScheduleRow{day, dose};
    }
    // The commit comes only after every pair has passed its checks. A refusal from
    // commitScheduleTables is raised with its message, and scenarioModified is then left as it
    // was.
    if (const ScheduleFault fault = commitScheduleTables(s, tables, session.ui)) throw py::value_error(fault.message);
    s.scenarioModified = 1;
}

py::list profile(Session& session) {
    Use use(session);
    py::list points;
    // The anchors as (day, susceptibility), in the scenario's order.
    for (const auto& a : session.s.anchors) points.append(py::make_tuple(a.day, a.susceptibility));
    return points;
}

void setProfile(Session& session, const std::vector<std::pair<int, double>>& points) {
    Use use(session);
    Scenario& s = session.s;
    // Every check runs before anything changes. There must be at least two points, the first on
    // day 0, with strictly increasing days up to kMaxSeasonLength and levels that pass checkValue.
    // For a 140-day season, [(0, 1), (140, 0.2)] passes and [(0, 1), (100, 0.2)] is refused.
    if (points.size() < 2) throw py::value_error("a susceptibility profile needs at least two points");
    if (points.front().first != 0) throw py::value_error("the susceptibility profile starts on day 0");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [day, level] = points[i];
        if (i > 0 && day <= points[i - 1].first)
            throw py::value_error("the days of the susceptibility profile must increase");
        if (day > storage::kMaxSeasonLength)
            throw py::value_error("a profile point's day is at most " + std::to_string(storage::kMaxSeasonLength));
        if (const std::string refused =
                checkValue("susceptibility", "The susceptibility on day " + std::to_string(day), level);
            !refused.empty())
            throw py::value_error(refused);
    }
    if (points.back().first < s.seasonLength)
        throw py::value_error("the susceptibility profile must reach the season's last day (" +
                              std::to_string(s.seasonLength) + ")");
    // This comes after the point checks, so a malformed list reports its own error even while a
    // season runs.
    if (seasonRunning(s)) throw py::value_error("the profile cannot change while the season is in progress");
    // The new anchors are built on a copy, and the session's scenario is replaced only after every
    // anchor was created.
    Scenario changed = s;
    freeProfile(changed);
    for (const auto& [day, level] : points)
        if (!createAnchor(changed, static_cast<std::int16_t>(day), level, changed.anchors.end(), session.ui))
            throw std::bad_alloc();
    changed.scenarioModified = 1;
    s = std::move(changed);
}

std::vector<std::string> fungicideNames(Session& session) {
    Use use(session);
    std::vector<std::string> names;
    // All kFungicideRecords records are listed, index 0 included, whereas the setters number
    // fungicides 1 to 4.
    for (int f = 0; f < kFungicideRecords; ++f) names.push_back(displayName(session.s.fungicides[f].name));
    return names;
}

void setFungicideName(Session& session, int f, const std::string& name) {
    Use use(session);
    if (f < 1 || f > kRealFungicides) throw py::value_error("fungicides are numbered 1 to 4");
    // A copy of every fungicide's characteristics is edited with only f's name changed.
    // storeCharacteristics decides whether it is kept, and a refusal is raised as ValueError.
    CharacteristicsCopy copy = characteristicsCopy(session.s);
    copy[f - 1].name = name;
    if (const StoreRefusal refusal = storeCharacteristics(session.s, copy, session.ui); refusal.refused())
        throw py::value_error(refusal.message);
    session.s.scenarioModified = 1;
}

std::vector<std::tuple<int, int, int>> colours(Session& session) {
    Use use(session);
    std::vector<std::tuple<int, int, int>> out;
    // One (red, green, blue) per curve; the Colour's fourth field is not returned.
    for (const Colour& c : session.s.curveColours) out.emplace_back(c.red, c.green, c.blue);
    return out;
}

void setColour(Session& session, int curve, int red, int green, int blue) {
    Use use(session);
    if (curve < 0 || curve >= kCurveCount) throw py::value_error("there are 10 curves");
    for (int v : {red, green, blue})
        if (v < 0 || v > 255) throw py::value_error("a colour's red, green and blue are 0 to 255");
    // The fourth field is always stored as 0.
    session.s.curveColours[curve] =
        Colour{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue), 0};
    session.s.scenarioModified = 1;
}

void selectPair(Session& session, int first, int second) {
    Use use(session);
    // 0 stands for none. The pair can change only when no season is running.
    if (first < 0 || first > 4 || second < 0 || second > 4)
        throw py::value_error("the sprayed fungicides are numbered 0 (none) to 4");
    if (seasonRunning(session.s)) throw py::value_error("the sprayed fungicides can change only between seasons");
    selectFungicides(session.s, first, second);
    session.s.scenarioModified = 1;
}

py::dict state(Session& session) {
    Use use(session);
    const Scenario& s = session.s;
    py::dict d;
    d["year"] = s.year;
    d["season_length"] = s.seasonLength;
    d["current_day"] = s.currentDay;
    d["in_progress"] = seasonRunning(s);
    // Needs seasonInProgress as well, so a scenario that never started a season is neither in
    // progress nor finished.
    d["finished"] = s.seasonInProgress && s.seasonFinished;
    d["cannot_continue"] = s.cannotContinue != 0;
    d["selected"] = py::make_tuple(s.selectedFungicides[0], s.selectedFungicides[1]);
    // A nonzero mode means 16 subpopulations; otherwise there are 4.
    d["subpopulations"] = s.subpopulationMode ? 16 : 4;
    d["document"] = session.doc.documentName;
    return d;
}

// ---------------------------------------------------------------------------
// Seasons.

constexpr int kDayValues = 11;  // susceptibility, lesions, loss, residue 1..4, resistance 1..4

// Runs seasons as the batch runner does, on the session's scenario, with the
// interpreter released; the day records of every step and a summary of every
// season that ended.
py::dict runSession(Session& session, int years, std::optional<int> toDay) {
    // The arguments are checked before Use is taken, so a bad argument raises ValueError even
    // while the session is busy.
    if (years < 1) throw py::value_error("years must be 1 or more");
    if (toDay && (*toDay < 0 || *toDay > storage::kMaxSeasonLength))
        throw py::value_error("to_day must be a day from 0 to " + std::to_string(storage::kMaxSeasonLength));
    // The lock is held for the whole run, including while the interpreter is released. Calls on
    // this session from other threads then fail instead of reading a scenario that is changing.
    Use use(session);
    Scenario& s = session.s;
    // Older messages are dropped, so out["messages"] holds only this run's texts.
    session.takeMessages();
    std::vector<std::int32_t> yearColumn, dayColumn;
    std::vector<double> values;
    // The calendar of the rows from each index on: (first row, start month,
    // start day); the date texts are made only when asked for.
    std::vector<std::tuple<py::ssize_t, int, int>> calendars;
    // The summary of one finished season. stopped is that season's numbersOutOfRange.
    struct Season {
        int year;
        double loss, lesions, profit;
        std::vector<std::pair<std::string, double>> resistance;
        bool stopped;
    };
    std::vector<Season> seasons;
    SeasonsOutcome outcome;
    std::string refused;
    // Ctrl+C stops the run between seasons: the interpreter's signals are
    // looked at before a season when 0.1 s has passed since the last look.
    bool interrupted = false;
    // lastLook starts now, so signals are first checked only after 100 ms of running.
    auto lastLook = std::chrono::steady_clock::now();
    // runSeasons calls this before a season and stops when it returns true. The interpreter is
    // taken back only when a check is due, which keeps the released stretches long.
    const auto stop = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastLook < std::chrono::milliseconds(100)) return false;
        lastLook = now;
        py::gil_scoped_acquire acquire;
        interrupted = PyErr_CheckSignals() != 0;  // leaves the KeyboardInterrupt pending
        return interrupted;
    };
    {
        // From here to the end of the block no Python object is touched. The step callback fills
        // only C++ vectors, and stop takes the interpreter back itself.
        py::gil_scoped_release release;
        // Room for the usual run at once (a long run grows as it goes).
        const std::size_t expected =
            static_cast<std::size_t>(std::min(years, 64)) * (std::max<int>(s.seasonLength, 0) + 1);
        yearColumn.reserve(expected);
        dayColumn.reserve(expected);
        values.reserve(expected * kDayValues);
        outcome = runSeasons(
            session.doc, years, toDay,
            [&](const Scenario& sc, int firstRecord) {
                // The callback gets the first record this step produced. It appends records
                // firstRecord..currentDay, clamped to 0 and to the last stored record, and each
                // record's index becomes its day number.
                const int last = std::min<int>(sc.currentDay, static_cast<int>(sc.dayRecords.size()) - 1);
                const auto row = static_cast<py::ssize_t>(dayColumn.size());
                // A calendar entry is added only when the start month or day differs from the
                // latest entry. Seasons sharing one calendar therefore share one entry, whose
                // first row is the row count before this step's rows.
                if (calendars.empty() || std::get<1>(calendars.back()) != sc.startMonth ||
                    std::get<2>(calendars.back()) != sc.startDay)
                    calendars.emplace_back(row, sc.startMonth, sc.startDay);
                for (int r = std::max(firstRecord, 0); r <= last; ++r) {
                    const DayRecord& rec = sc.dayRecords[r];
                    yearColumn.push_back(sc.year);
                    dayColumn.push_back(r);
                    // The 11 values of a row are stored flat, in row order, which is the layout of
                    // the (n, 11) values array below.
                    values.insert(values.end(), {rec.susceptibility, rec.lesions, rec.lossPercent});
                    values.insert(values.end(), rec.residue.begin(), rec.residue.end());
                    values.insert(values.end(), rec.resistance.begin(), rec.resistance.end());
                }
                // A season's summary is recorded only on the step that finished it.
                if (!sc.seasonFinished) return;
                Season season{sc.year, sc.damage.lossPercent, sc.totalLesions, sc.profit, {}, sc.numbersOutOfRange};
                for (int f : reportedFungicides(sc))  // in the batch runner's order
                    season.resistance.emplace_back(displayName(sc.fungicides[f].name),
                                                   sc.fungicides[f].resistancePercent);
                seasons.push_back(std::move(season));
            },
            stop);
        // When the season could not start, checkScenario supplies the reason, which is returned as
        // "refused".
        if (outcome.startFailed) refused = checkScenario(s);
    }
    // The scenario keeps the seasons that finished; their rows are not returned.
    if (interrupted) throw py::error_already_set();
    const auto n = static_cast<py::ssize_t>(dayColumn.size());
    py::dict out;
    out["year"] = py::array_t<std::int32_t>(n, yearColumn.data());
    out["day"] = py::array_t<std::int32_t>(n, dayColumn.data());
    out["calendars"] = py::cast(calendars);
    // Row r of values belongs to year[r] and day[r].
    out["values"] = py::array_t<double>({n, static_cast<py::ssize_t>(kDayValues)}, values.data());
    py::list seasonList;
    for (const auto& season : seasons) {
        py::dict d;
        d["year"] = season.year;
        d["loss_percent"] = season.loss;
        d["lesions"] = season.lesions;
        d["profit"] = season.profit;
        py::dict resistance;
        for (const auto& [name, percent] : season.resistance) resistance[py::str(name)] = percent;
        d["resistance"] = resistance;
        d["numbers_out_of_range"] = season.stopped;
        seasonList.append(d);
    }
    out["seasons"] = seasonList;
    out["seasons_run"] = outcome.seasonsRun;
    out["out_of_control"] = outcome.outOfControl;
    out["numbers_out_of_range"] = outcome.numbersOutOfRange;
    out["start_failed"] = outcome.startFailed;
    out["refused"] = refused;
    out["messages"] = session.takeMessages();
    return out;
}

// The date column of day records: the day numbers under the calendars that
// runSession gave ("June 1").
std::vector<std::string> dayDates(py::array_t<std::int32_t> day,
                                  const std::vector<std::tuple<py::ssize_t, int, int>>& calendars) {
    // Rows are walked in order, and before each row every calendar entry whose first row is at or
    // below it is applied, so the latest such entry governs. With calendars [(0, 6, 1), (141, 5,
    // 15)], rows 0–140 use (6, 1) and later rows use (5, 15). Rows before any entry use month 0
    // and day 1.
    const auto d = day.unchecked<1>();
    std::vector<std::string> dates(static_cast<std::size_t>(d.shape(0)));
    std::size_t next = 0;
    int month = 0, start = 1;
    for (py::ssize_t r = 0; r < d.shape(0); ++r) {
        while (next < calendars.size() && std::get<0>(calendars[next]) <= r) {
            month = std::get<1>(calendars[next]);
            start = std::get<2>(calendars[next]);
            ++next;
        }
        formatSeasonDate(month, start, d(r), dates[r], DateMonthDay);
    }
    return dates;
}

// The --csv lines of day records, from the columns runSession gave.
std::string dayRecordsCsv(py::array_t<std::int32_t> year, py::array_t<std::int32_t> day,
                          const std::vector<std::string>& dates, py::array_t<double> values, bool withHeader) {
    const auto y = year.unchecked<1>();
    const auto d = day.unchecked<1>();
    const auto v = values.unchecked<2>();
    const py::ssize_t n = y.shape(0);
    // All columns must have the same length, and values must be 11 wide, before any line is
    // written.
    if (d.shape(0) != n || static_cast<py::ssize_t>(dates.size()) != n || v.shape(0) != n || v.shape(1) != kDayValues)
        throw py::value_error("the day record columns differ in length");
    // Each line holds year, day, date, then the 11 values, each written by appendShortest.
    std::string csv = withHeader ? report::kDayRecordsCsvHeader : "";
    for (py::ssize_t r = 0; r < n; ++r) {
        csv += std::to_string(y(r));
        csv += ',';
        csv += std::to_string(d(r));
        csv += ',';
        csv += dates[r];
        for (py::ssize_t c = 0; c < kDayValues; ++c) {
            csv += ',';
            storage::appendShortest(csv, v(r, c));
        }
        csv += '\n';
    }
    return csv;
}

py::dict history(Session& session) {
    Use use(session);
    const auto years = report::seasonHistory(session.s);
    std::vector<int> year;
    std::vector<std::string> end;
    std::vector<double> numbers;     // loss, lesions, profit, resistance 1..4
    std::vector<std::string> names;  // 4 a year
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& y : years) {
        year.push_back(y.year);
        end.push_back(report::seasonEndText(y.end));
        // A year without values gets NaN for loss, lesions and profit.
        if (y.values) {
            numbers.insert(numbers.end(), {y.values->lossPercent, y.values->lesions, y.values->profit});
        } else {
            numbers.insert(numbers.end(), {nan, nan, nan});
        }
        // Exactly four resistance slots per year, so numbers stays 7 wide and names 4 per year.
        // Slots the year lacks get NaN and an empty name.
        for (std::size_t k = 0; k < 4; ++k) {
            const bool has = y.values && k < y.values->resistance.size();
            numbers.push_back(has ? y.values->resistance[k].percent : nan);
            names.push_back(has ? y.values->resistance[k].name : "");
        }
    }
    py::dict out;
    const auto n = static_cast<py::ssize_t>(year.size());
    out["year"] = py::array_t<int>(n, year.data());
    out["season"] = py::cast(end);
    out["numbers"] = py::array_t<double>({n, static_cast<py::ssize_t>(7)}, numbers.data());
    out["names"] = py::cast(names);
    out["csv"] = py::bytes(report::historyCsv(years));
    return out;
}

// ---------------------------------------------------------------------------
// Sweeps.

using VaryList = std::vector<std::pair<std::string, std::string>>;

// Every name must be known (KeyError otherwise) and its text must parse (ValueError with the
// accepted range). Then checkSweep judges the whole sweep. Variations keep the order of vary.
sweep::Settings sweepSettings(const Scenario& s, const VaryList& vary, int years,
                              std::optional<std::pair<int, double>> until, int jobs, int shardIndex, int shardCount) {
    sweep::Settings settings;
    settings.years = years;
    settings.jobs = jobs;
    settings.shardIndex = shardIndex;
    settings.shardCount = shardCount;
    if (until) settings.until = sweep::Until{until->first, until->second};
    for (const auto& [name, text] : vary) {
        const auto parameter = lookUpParameter(s, name);
        if (!parameter) throw py::key_error(name);
        sweep::Variation variation;
        variation.name = name;
        if (std::string problem = sweep::parseValues(name, text, variation.values); !problem.empty())
            throw py::value_error(problem + "; " + name + " takes " + parameter->accepts);
        settings.variations.push_back(std::move(variation));
    }
    if (std::string problem = sweep::checkSweep(s, settings); !problem.empty()) throw py::value_error(problem);
    return settings;
}

// The number of combinations of a checked sweep.
std::uint64_t sweepSize(Session& session, const VaryList& vary, int years,
                        std::optional<std::pair<int, double>> until) {
    Use use(session);
    // Jobs and sharding do not change the count, so fixed values (1 job, shard 0 of 1) are passed
    // only to get checked variations.
    return sweep::combinationCount(sweepSettings(session.s, vary, years, until, 1, 0, 1).variations);
}

py::dict runSweep(Session& session, const VaryList& vary, int years, std::optional<std::pair<int, double>> until,
                  int jobs, int shardIndex, int shardCount, py::object progress, double progressInterval) {
    // Use is held only while the settings are built and the scenario copied. The sweep then runs
    // on base, so the session can serve other calls meanwhile.
    std::optional<Scenario> base;
    sweep::Settings settings;
    {
        Use use(session);
        settings = sweepSettings(session.s, vary, years, until, jobs, shardIndex, shardCount);
        base.emplace(session.s);  // the sweep reads its own copy: the session stays free
    }

    std::atomic<bool> cancel{false};
    // The progress callback stores into these counters from the sweep's threads, and this thread
    // reads them between waits. Relaxed ordering is enough for progress figures.
    std::atomic<std::uint64_t> done{0}, total{0}, seasons{0};
    sweep::Control control;
    control.cancel = &cancel;
    if (!progress.is_none()) {
        // Sweep threads never call Python. Only the waiting thread calls the Python progress
        // callable, with the interpreter held.
        control.progress = [&](const sweep::Progress& p) {
            done.store(p.combinationsDone, std::memory_order_relaxed);
            total.store(p.combinationsTotal, std::memory_order_relaxed);
            seasons.store(p.seasonsDone, std::memory_order_relaxed);
        };
    }
    sweep::Result result;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finishedSignal;
    bool finished = false;

    // The sweep runs on a thread of its own; this one waits in short slices
    // and takes the interpreter back between them, for Ctrl+C and progress.
    std::thread worker([&] {
        // An exception from the sweep is kept and rethrown on this thread after the join. finished
        // is set under the mutex, so the waiting predicate cannot miss it.
        try {
            result = sweep::run(*base, settings, control);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        finished = true;
        finishedSignal.notify_all();
    });
    // If this function is left by an exception while the worker is still joinable, the worker is
    // cancelled and joined with the interpreter released. After the explicit join below,
    // joinable() is false and nothing is done.
    struct Joiner {
        std::thread& t;
        std::atomic<bool>& cancel;
        ~Joiner() {
            if (t.joinable()) {
                cancel = true;
                py::gil_scoped_release release;
                t.join();
            }
        }
    } joiner{worker, cancel};

    py::object interruption = py::none();
    const auto slice = std::chrono::milliseconds(50);
    auto lastReport = std::chrono::steady_clock::now();
    // The combinations of this shard only; this is the total given to progress and returned as
    // "total".
    const std::uint64_t expected = sweep::shardCombinationCount(settings);
    for (;;) {
        bool over = false;
        {
            py::gil_scoped_release release;
            std::unique_lock lock(mutex);
            // Waits up to 50 ms without the interpreter and is true once the worker has set
            // finished.
            over = finishedSignal.wait_for(lock, slice, [&] { return finished; });
        }
        if (over) break;
        // After an interruption, the loop only waits for the worker; it makes no more signal
        // checks or progress calls.
        if (!interruption.is_none()) continue;  // cancelled: waiting for the running seasons to stop
        // Ctrl+C is taken off the interpreter's error state and returned as out["interruption"]
        // instead of being raised. The sweep is told to cancel.
        if (PyErr_CheckSignals() != 0) {
            py::error_already_set e;  // takes the pending KeyboardInterrupt
            interruption = e.value();
            cancel = true;
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        // progress gets (done, expected, seasons) at most once per progressInterval seconds. An
        // exception it raises is kept like a Ctrl+C and cancels the sweep.
        if (!progress.is_none() && std::chrono::duration<double>(now - lastReport).count() >= progressInterval) {
            lastReport = now;
            try {
                progress(done.load(), expected, seasons.load());
            } catch (py::error_already_set& e) {
                interruption = e.value();
                cancel = true;
            }
        }
    }
    {
        py::gil_scoped_release release;
        worker.join();
    }
    if (failure) std::rethrow_exception(failure);
    // One last call with the final totals, made only when nothing interrupted the sweep.
    if (!progress.is_none() && interruption.is_none()) progress(result.rows.size(), expected, result.seasons);

    // Columns: the index, the varied values, the outcome.
    const auto n = static_cast<py::ssize_t>(result.rows.size());
    std::vector<std::int64_t> index(n);
    std::vector<double> outcome(static_cast<std::size_t>(n) * 10);
    std::string lines;
    for (py::ssize_t r = 0; r < n; ++r) {
        const sweep::Row& row = result.rows[r];
        index[r] = static_cast<std::int64_t>(row.index);
        // In row.number, index 0 comes before the varied values, so the outcome starts after them.
        // With two variations, the outcome is numbers 3 to 12.
        const std::size_t first = settings.variations.size() + 1;
        for (std::size_t c = 0; c < 10; ++c) outcome[r * 10 + c] = row.number(first + c);
        lines += row.line;
    }
    py::list varied;
    for (std::size_t v = 0; v < settings.variations.size(); ++v) {
        // The names were found on the session's scenario in sweepSettings, and base is a copy of
        // it. A select variation gives a list of texts; every other kind gives a float array.
        const auto kind = lookUpParameter(*base, settings.variations[v].name)->kind;
        if (kind == sweep::Kind::Select) {
            std::vector<std::string> texts;
            for (const auto& row : result.rows) texts.push_back(row.values[v].text);
            varied.append(py::cast(texts));
        } else {
            std::vector<double> reals;
            for (const auto& row : result.rows) reals.push_back(row.values[v].real);
            varied.append(py::array_t<double>(n, reals.data()));
        }
    }
    py::dict out;
    out["columns"] = result.columns;
    out["header"] = py::bytes(result.header);
    out["lines"] = py::bytes(lines);
    out["index"] = py::array_t<std::int64_t>(n, index.data());
    out["varied"] = varied;
    out["outcome"] = py::array_t<double>({n, static_cast<py::ssize_t>(10)}, outcome.data());
    out["total"] = expected;
    out["seasons"] = result.seasons;
    out["cancelled"] = result.cancelled;
    out["interruption"] = interruption;
    return out;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The Sporavel core: scenarios, seasons and strategy sweeps (see the sporavel package).";
    py::register_exception<FileError>(m, "FileError");

    // Each method is one of the functions above, with the Session as its first argument.
    py::class_<Session>(m, "Session")
        .def(py::init<>())
        .def("copy",
             [](Session& s) {
                 // Use makes copying a session that is running seasons fail. The copy constructor
                 // gives the new session its own interface and lock.
                 Use use(s);
                 return std::make_unique<Session>(s);
             })
        .def("to_bytes", &sessionBytes)
        .def("save", &saveSession)
        .def("parameter_table", &parameterTable)
        .def("get", &parameterText)
        .def("set", &setParameterText)
        .def("schedule", &schedule)
        .def("set_schedule", &setSchedule)
        .def("profile", &profile)
        .def("set_profile", &setProfile)
        .def("fungicide_names", &fungicideNames)
        .def("set_fungicide_name", &setFungicideName)
        .def("colours", &colours)
        .def("set_colour", &setColour)
        .def("select", &selectPair)
        .def("state", &state)
        .def("run", &runSession)
        .def("history", &history)
        .def("sweep_size", &sweepSize)
        .def("sweep", &runSweep);
    m.def("load", &loadSession);
    m.def("from_bytes", &sessionFromBytes);
    m.def("day_records_csv", &dayRecordsCsv);
    m.def("day_dates", &dayDates);
    // The same header text that dayRecordsCsv writes when withHeader is true.
    m.attr("DAY_RECORDS_CSV_HEADER") = py::str(report::kDayRecordsCsvHeader);
}
