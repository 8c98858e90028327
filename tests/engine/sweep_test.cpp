// The sweep engine: its parameters, values, threads, progress, cancelling
// and command line.
#include "engine/sweep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <new>
#include <set>
#include <sstream>

#include "model/defaults.h"
#include "model/parameters.h"
#include "model/records.h"
#include "model/scenario.h"

using namespace sporavel;

namespace {

// Returns a fresh copy of the built-in scenario, so each test can change its own copy freely.
Scenario defaults() {
    Scenario s = builtInScenario();
    return s;
}

// Keeps only each value's text, the form the expectations are written in.
std::vector<std::string> texts(const std::vector<sweep::Value>& values) {
    std::vector<std::string> out;
    for (const auto& v : values) out.push_back(v.text);
    return out;
}

// A parse problem fails the calling test but does not stop it; the variation comes back with
// whatever values were parsed.
sweep::Variation variation(const std::string& name, const std::string& values) {
    sweep::Variation v{name, {}};
    const std::string problem = sweep::parseValues(name, values, v.values);
    EXPECT_TRUE(problem.empty()) << problem;
    return v;
}

// Two sprayed fungicides, a dose grid and a mixture: the README's question.
sweep::Settings strategySettings(int years, int jobs) {
    sweep::Settings settings;
    settings.years = years;
    // Two select pairs times five doubling doses (0.125, 0.25, 0.5, 1, 2) make 10 combinations,
    // the count the run tests expect.
    settings.variations = {variation("select", "3/0, 3/1"), variation("dose3", "0.125 to 2 doubling")};
    // Written as "--until 3:50" on the command line. Until{5, 50} and Until{3, 101} are refused in
    // BadSettingsRunNothing.
    settings.until = sweep::Until{3, 50.0};
    settings.jobs = jobs;
    return settings;
}

// Splits one CSV line into fields without its final newline. getline keeps empty fields in the
// middle but drops an empty last one, so it is added back: "1,2,\n" gives "1", "2", "".
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line.substr(0, line.size() - 1));
    while (std::getline(in, field, ',')) out.push_back(field);
    if (line.size() > 1 && line[line.size() - 2] == ',') out.push_back("");
    return out;
}

}  // namespace

// A label is the parameter's title, with the fungicide's current name and any unit, followed by
// its name in parentheses. Renaming fungicide 3 changes its labels. Lookup is case-sensitive
// ("Dose3" is unknown), and dose5 does not exist.
TEST(SweepParameters, LabelsNameTheScenarioFungicidesAndUnits) {
    Scenario s = defaults();
    EXPECT_EQ(sweep::findParameter("dose3", s)->label, "Dose of Benzimidazole (dose3)");
    EXPECT_EQ(sweep::findParameter("latentPeriod", s)->label, "Latent Period, days (latentPeriod)");
    EXPECT_EQ(sweep::findParameter("resistancePercent1", s)->label,
              "Resistance to Dithiocarbamate, % (resistancePercent1)");
    EXPECT_EQ(sweep::findParameter("interval3", s)->label,
              "Interval Between Sprays of Benzimidazole, days (interval3)");
    setName(s.fungicides[3].name, "Strobilurin");
    EXPECT_EQ(sweep::findParameter("dose3", s)->label, "Dose of Strobilurin (dose3)");
    EXPECT_FALSE(sweep::findParameter("dose5", s));
    EXPECT_FALSE(sweep::findParameter("Dose3", s));
    EXPECT_FALSE(sweep::findParameter("cost", s));
}

// sweep::parameters must match the table's swept rows one for one, in the same order, with the
// same name, title and kind.
TEST(SweepParameters, AreTheTablesSweptRowsInListedOrder) {
    Scenario s = defaults();
    const auto all = sweep::parameters(s);
    const auto rows = listedParameters(true);
    ASSERT_EQ(all.size(), rows.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, rows[i].name());
        EXPECT_EQ(all[i].title, parameterTitle(s, rows[i]));
        EXPECT_EQ(all[i].kind, rows[i].row->kind);
        EXPECT_EQ(sweep::findParameter(rows[i].name(), s)->name, rows[i].name());
    }
    // What the table keeps out of sweeps is no --vary name.
    for (const ParameterRef& p : listedParameters(false)) {
        // Only rows the table marks as not swept are checked here; they must be unknown both to
        // lookup and to --vary parsing.
        if (p.row->swept()) continue;
        EXPECT_FALSE(sweep::findParameter(p.name(), s)) << p.name();
        sweep::Variation v;
        EXPECT_NE(sweep::parseVariation(p.name() + "=1", v).find("unknown name"), std::string::npos) << p.name();
    }
}

// With a season in progress, each swept parameter is set to its own current value. Parameters
// flagged kBetweenSeasons are refused, with different wording by checkSweep and by applyValue, and
// the scenario's modified flag stays as it was. Every other parameter is accepted, keeps its value
// and sets scenarioModified to 1.
TEST(SweepParameters, ASeasonInProgressKeepsItsLengthSelectionAndSubpopulations) {
    Scenario s = defaults();
    s.seasonInProgress = 1;  // all checkSweep asks of the season
    for (const ParameterRef& p : listedParameters(true)) {
        const std::string current = sweep::currentValue(s, p.name());
        // An empty current value means there is nothing to set back; only Interval parameters give
        // one (see EveryParameterTakesItsOwnValueBack).
        if (current.empty()) continue;
        sweep::Settings settings;
        settings.variations = {variation(p.name(), current)};
        const std::string refusal = sweep::checkSweep(s, settings);
        // Setting the one value as the scenario's own (the Python package's s[name] = v).
        Scenario set = s;
        const std::string setRefusal = sweep::applyValue(set, settings.variations[0]);
        if (p.row->flags & kBetweenSeasons) {
            EXPECT_EQ(refusal, p.name() + " cannot be varied while the scenario's season is in progress");
            EXPECT_EQ(setRefusal, p.name() + " cannot change while the scenario's season is in progress");
            EXPECT_EQ(set.scenarioModified, s.scenarioModified);
        } else {
            EXPECT_EQ(refusal, "") << p.name();
            EXPECT_EQ(setRefusal, "") << p.name();
            EXPECT_EQ(sweep::currentValue(set, p.name()), current);
            EXPECT_EQ(set.scenarioModified, 1);
        }
    }
    // Between seasons too, no season may outrun the susceptibility profile.
    Scenario between = defaults();
    const std::int16_t length = between.seasonLength;
    // One day past the last anchor of the susceptibility profile. applyValue refuses it with a
    // message naming both days and leaves seasonLength unchanged.
    const std::string past = std::to_string(between.anchors.back().day + 1);
    EXPECT_EQ(sweep::applyValue(between, variation("seasonLength", past)),
              "a season of " + past + " days is longer than the susceptibility profile (its last point is on day " +
                  std::to_string(between.anchors.back().day) + ")");
    EXPECT_EQ(between.seasonLength, length);
}

TEST(SweepParameters, EveryParameterTakesItsOwnValueBack) {
    // The window starts a value field from the scenario: that text must parse,
    // and applying it must leave the scenario's value as it was.
    const Scenario s = defaults();
    const auto all = sweep::parameters(s);
    // 16 + 13 × 4 + 8 + 2 = 78 parameters; adding or removing one changes this count.
    ASSERT_EQ(all.size(), 16u + 13u * 4u + 8u + 2u);
    std::set<std::string> names;
    for (const auto& p : all) {
        SCOPED_TRACE(p.name);
        // set::insert returns false on a duplicate, so each name must be unique.
        EXPECT_TRUE(names.insert(p.name).second);
        // Every parameter name must appear in the text validNames returns.
        EXPECT_NE(sweep::validNames().find(p.name), std::string::npos);
        EXPECT_FALSE(p.accepts.empty());
        const std::string current = sweep::currentValue(s, p.name);
        // Only Interval parameters may have no current value; they are skipped because there is no
        // text to parse back.
        if (current.empty()) {
            EXPECT_EQ(p.kind, sweep::Kind::Interval);
            continue;
        }
        sweep::Variation v;
        const std::string problem = sweep::parseVariation(p.name + "=" + current, v);
        ASSERT_TRUE(problem.empty()) << problem;
        Scenario applied = s;
        // Combination 0 takes the first value of each variation, here the only one.
        sweep::applyCombination(applied, {v}, 0);
        // Parsing and applying the scenario's own text must leave its value exactly as it was.
        EXPECT_EQ(sweep::currentValue(applied, p.name), current);
    }
}

struct ValuesCase {
    const char* name;
    const char* text;
    std::vector<std::string> expected;
};

// Ranges expand to values written as their shortest text. "0.125 to 2 in 5 steps" steps by (2 −
// 0.125) / 4 = 0.46875. "Doubling" stops at the last value not above the end, so a range to 3 ends
// at 2. A descending range counts down: 12 to 3 in 4 steps goes by −3. Keywords ignore case,
// spaces around values are trimmed, and "+100" and "1e3" read as 100 and 1000.
TEST(SweepValues, ListsAndRanges) {
    const std::vector<ValuesCase> cases = {
        {"dose3", "0.25, 0.5, 1", {"0.25", "0.5", "1"}},
        {"dose3", "0.25,0.5,1", {"0.25", "0.5", "1"}},
        {"dose3", "0.125 to 2 in 5 steps", {"0.125", "0.59375", "1.0625", "1.53125", "2"}},
        {"dose3", "0.125 to 2 doubling", {"0.125", "0.25", "0.5", "1", "2"}},
        {"dose3", "0.125 to 3 doubling", {"0.125", "0.25", "0.5", "1", "2"}},
        {"dose3", "0.1 to 1 in 10 steps", {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
        {"dose3", " 0.05 , 0.1 to 0.4 doubling ", {"0.05", "0.1", "0.2", "0.4"}},
        {"latentPeriod", "12 to 3 in 4 steps", {"12", "9", "6", "3"}},
        {"latentPeriod", "1 TO 2 In 2 Steps", {"1", "2"}},
        {"interval3", "7 to 21 in 3 steps", {"7", "14", "21"}},
        {"interval3", "1 to 64 doubling", {"1", "2", "4", "8", "16", "32", "64"}},
        {"seasonLength", "100, 120", {"100", "120"}},
        {"maximumRevenue", "+100", {"100"}},
        {"fixedCosts", "1e3", {"1000"}},
        {"select", "3/0, 3/1 , 0/0", {"3/0", "3/1", "0/0"}},
        {"subpops", "4,16", {"4", "16"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        std::vector<sweep::Value> values;
        const std::string problem = sweep::parseValues(c.name, c.text, values);
        ASSERT_TRUE(problem.empty()) << problem;
        EXPECT_EQ(texts(values), c.expected);
        // The batch runner's --vary takes the same forms.
        sweep::Variation v;
        ASSERT_TRUE(sweep::parseVariation(std::string(c.name) + "=" + c.text, v).empty());
        EXPECT_EQ(texts(v.values), c.expected);
    }
    std::vector<sweep::Value> pairs;
    ASSERT_TRUE(sweep::parseValues("select", "3/1,1/3", pairs).empty());
    // The pair "3/1" gets the real value 31; its two parts are also kept separately as first and
    // second.
    EXPECT_EQ(pairs[0].real, 31.0);  // pairs sort as they are written
    EXPECT_EQ(pairs[1].first, 1);
    EXPECT_EQ(pairs[1].second, 3);
}

// Each text is refused, and the problem message must name the parameter.
TEST(SweepValues, BadValuesAreRefusedWithTheReason) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"interval3", "7 to 20 in 3 steps"},  // 13.5 days
        {"dose3", "0 to 1 doubling"},
        {"dose3", "2 to 1 doubling"},
        {"dose3", "1 to 2 in 1 steps"},
        {"dose3", "1 to 2 in steps"},
        {"dose3", "1 to 2 in 3"},
        {"dose3", "1 to"},
        {"dose3", "1 to 2 tripling"},
        {"dose3", "0 to 1 in 3 steps"},  // a dose of 0
        {"latentPeriod", "0, 1"},
        {"mutationRate2", "50 to 150 in 3 steps"},
        {"select", "3/0 to 3/1 in 2 steps"},
        {"select", "3-1"},
        {"subpops", "4 to 16 doubling"},
        {"dose3", ""},
        {"dose3", "0.5,,1"},
        {"dose3", "0.5 1"},
        {"dose3", "nan"},
        {"dose3", "1 to 2 in 2000000 steps"},
        {"nothing", "1"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(std::string(name) + " " + text);
        std::vector<sweep::Value> values;
        const std::string problem = sweep::parseValues(name, text, values);
        EXPECT_FALSE(problem.empty());
        EXPECT_NE(problem.find(name), std::string::npos) << problem;
    }
    std::vector<sweep::Value> values;
    // Checks that the message gives the offending step value, 13.5.
    EXPECT_NE(sweep::parseValues("interval3", "7 to 20 in 3 steps", values).find("13.5"), std::string::npos);
}

TEST(SweepRun, RowsAreTheCsvLinesAsNumbers) {
    const Scenario s = defaults();
    const sweep::Settings settings = strategySettings(6, 2);
    // 6 years on 2 threads over the 10 combinations.
    const sweep::Result result = sweep::run(s, settings);
    ASSERT_TRUE(result.error.empty()) << result.error;
    EXPECT_FALSE(result.cancelled);
    ASSERT_EQ(result.rows.size(), 10u);
    EXPECT_EQ(result.total, 10u);
    EXPECT_EQ(result.header,
              "index,select,dose3,years_run,out_of_control_year,effective_life,total_profit,"
              "mean_loss_percent,final_resistance_1,final_resistance_2,final_resistance_3,"
              "final_resistance_4,final_lesions\n");
    EXPECT_EQ(result.columns.size(), sweep::columnLabels(settings, s).size());
    std::uint64_t seasons = 0;
    bool someLifeUnreached = false, someLifeReached = false;
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        const sweep::Row& row = result.rows[i];
        SCOPED_TRACE(row.line);
        EXPECT_EQ(row.index, i);
        const auto f = fields(row.line);
        ASSERT_EQ(f.size(), result.columns.size());
        EXPECT_EQ(f[1], row.values[0].text);
        EXPECT_EQ(f[2], row.values[1].text);
        // Each field must parse to the number the row holds for that column, so the line and the
        // numbers agree.
        for (std::size_t c = 0; c < f.size(); ++c) {
            // Column 1 holds the select pair's text, which is not one number.
            if (c == 1) continue;  // the pair A/B
            // An empty field is a NaN in the row, as when the effective life was not reached
            // within the run.
            if (f[c].empty()) {
                EXPECT_TRUE(std::isnan(row.number(c))) << result.columns[c];
                someLifeUnreached = true;
                continue;
            }
            double v = 0;
            // from_chars reads the shortest text back exactly, so the comparison can use exact
            // equality.
            std::from_chars(f[c].data(), f[c].data() + f[c].size(), v);
            EXPECT_EQ(row.number(c), v) << result.columns[c];
            // With this header, column 5 is effective_life; at least one row must reach it and at
            // least one must not.
            if (c == 5) someLifeReached = true;
        }
        seasons += row.outcome.yearsRun;
    }
    EXPECT_TRUE(someLifeReached);
    EXPECT_TRUE(someLifeUnreached);
    // The result's season count is the sum of yearsRun over every row.
    EXPECT_EQ(result.seasons, seasons);
    std::string csv = result.header;
    for (const auto& row : result.rows) csv += row.line;
    EXPECT_EQ(result.csv(), csv);
}

// The CSV from 2, 5 and 0 jobs must match the single-threaded bytes.
TEST(SweepRun, AnyNumberOfThreadsGivesTheSameBytes) {
    const Scenario s = defaults();
    const std::string one = sweep::run(s, strategySettings(4, 1)).csv();
    for (int jobs : {2, 5, 0}) {
        SCOPED_TRACE(jobs);
        std::mutex mutex;
        std::vector<sweep::Progress> seen;
        std::atomic<bool> cancel{false};
        sweep::Control control;
        control.cancel = &cancel;
        control.progress = [&](const sweep::Progress& p) {
            std::lock_guard lock(mutex);  // would catch overlapping calls as a data race under TSan
            seen.push_back(p);
        };
        const sweep::Result result = sweep::run(s, strategySettings(4, jobs), control);
        EXPECT_EQ(result.csv(), one);
        ASSERT_FALSE(seen.empty());
        // combinationsDone never goes down, and their sum with seasonsDone rises on every call, so
        // each report carries a new season or a new finished combination.
        for (std::size_t i = 1; i < seen.size(); ++i) {
            EXPECT_GE(seen[i].combinationsDone, seen[i - 1].combinationsDone);
            EXPECT_GT(seen[i].seasonsDone + seen[i].combinationsDone,
                      seen[i - 1].seasonsDone + seen[i - 1].combinationsDone);
        }
        // The last report gives the full totals.
        EXPECT_EQ(seen.back().combinationsDone, 10u);
        EXPECT_EQ(seen.back().combinationsTotal, 10u);
        EXPECT_EQ(seen.back().seasonsDone, result.seasons);
    }
}

// With 3 shards of 10 combinations, shard k runs the indices where index % 3 == k: 0, 3, 6, 9,
// then 1, 4, 7, then 2, 5, 8. Merging their lines by index rebuilds the whole run line for line.
TEST(SweepRun, ShardsTakeTheirIndicesAndMergeIntoTheWhole) {
    const Scenario s = defaults();
    const sweep::Result whole = sweep::run(s, strategySettings(3, 2));
    std::vector<std::string> merged(whole.rows.size());
    for (int k = 0; k < 3; ++k) {
        sweep::Settings settings = strategySettings(3, 2);
        settings.shardIndex = k;
        settings.shardCount = 3;
        const sweep::Result shard = sweep::run(s, settings);
        EXPECT_EQ(shard.total, sweep::shardCombinationCount(settings));
        EXPECT_EQ(shard.rows.size(), shard.total);
        for (const auto& row : shard.rows) {
            EXPECT_EQ(row.index % 3, static_cast<std::uint64_t>(k));
            merged[row.index] = row.line;
        }
    }
    for (std::size_t i = 0; i < whole.rows.size(); ++i) EXPECT_EQ(merged[i], whole.rows[i].line);
}

TEST(SweepRun, CancellingKeepsExactlyTheFinishedCombinations) {
    const Scenario s = defaults();
    sweep::Settings settings = strategySettings(3, 1);
    // 2 × 5 × 3 = 30 combinations.
    settings.variations.push_back(variation("latentPeriod", "8, 10, 12"));  // 30 combinations
    const sweep::Result full = sweep::run(s, settings);
    ASSERT_EQ(full.rows.size(), 30u);
    for (int jobs : {1, 2, 5}) {
        for (std::uint64_t after : {0u, 1u, 7u, 29u}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs) + ", cancelled after " + std::to_string(after));
            settings.jobs = jobs;
            // With after == 0, the flag is set before the run starts.
            std::atomic<bool> cancel{after == 0};
            std::uint64_t finished = 0;
            sweep::Control control;
            control.cancel = &cancel;
            control.progress = [&](const sweep::Progress& p) {
                finished = p.combinationsDone;
                // Asks for a cancel once `after` combinations have finished; workers busy at that
                // moment may still finish theirs.
                if (p.combinationsDone >= after) cancel = true;
            };
            const sweep::Result result = sweep::run(s, settings, control);
            // A combination in its last season when the flag is set may still finish.
            EXPECT_EQ(result.cancelled, result.rows.size() < 30u);
            // The rows are exactly the combinations the last report counted as finished.
            EXPECT_EQ(result.rows.size(), finished);  // every finished combination, no other
            // Besides the `after` combinations, at most the other jobs − 1 workers can each finish
            // one more.
            EXPECT_LE(result.rows.size(), after + jobs - 1);
            std::uint64_t last = 0;
            for (std::size_t i = 0; i < result.rows.size(); ++i) {
                const auto& row = result.rows[i];
                if (i) {
                    // Rows come back in increasing index order, each identical to the full run's
                    // line at that index.
                    EXPECT_GT(row.index, last);
                }
                last = row.index;
                EXPECT_EQ(row.line, full.rows[row.index].line);
            }
            std::string csv = full.header;
            for (const auto& row : result.rows) csv += row.line;
            // A cancelled run's CSV is the full header followed by only the rows it kept.
            EXPECT_EQ(result.csv(), csv);
        }
    }
}

TEST(SweepRun, ACancelStopsBetweenSeasons) {
    const Scenario s = defaults();
    sweep::Settings settings;
    // 30000 years across two combinations on two threads.
    settings.years = 30000;  // the mixture keeps the disease in check: hours of seasons
    settings.variations = {variation("select", "3/1"), variation("dose3", "0.125, 0.25")};
    settings.jobs = 2;
    std::atomic<bool> cancel{false};
    sweep::Control control;
    control.cancel = &cancel;
    control.progress = [&](const sweep::Progress& p) {
        // Cancels once any 5 seasons have run across both threads.
        if (p.seasonsDone >= 5) cancel = true;
    };
    const sweep::Result result = sweep::run(s, settings, control);
    EXPECT_TRUE(result.cancelled);
    // Neither combination finishes, so there is no row; the flag is seen before the next season
    // starts.
    EXPECT_TRUE(result.rows.empty());
    EXPECT_LE(result.seasons, 5u + 1u);  // at most the season the other thread was in
}

// Combinations of very different costs (1 or 15 days, 4 or 16
// subpopulations, sprayed or not), more of them than the rows the engine
// holds at once, so that every row's slot is used again.
TEST(SweepRun, UnevenCombinationsGiveTheSameBytesOnAnyNumberOfThreads) {
    const Scenario s = defaults();
    sweep::Settings settings;
    settings.years = 1;
    // 520 × 2 × 2 × 2 = 4160 combinations, which the assertion requires to exceed kMaxHeldRows.
    settings.variations = {variation("initialInoculum", "1 to 1000 in 520 steps"), variation("select", "0/0, 3/1"),
                           variation("seasonLength", "1, 15"), variation("subpops", "4, 16")};
    ASSERT_GT(sweep::combinationCount(settings.variations), sweep::kMaxHeldRows);
    const std::string one = sweep::run(s, settings).csv();
    for (int jobs : {2, 3, 8}) {
        SCOPED_TRACE(jobs);
        settings.jobs = jobs;
        EXPECT_EQ(sweep::run(s, settings).csv(), one);
    }
}

// Two short combinations (unsprayed, the epidemic gets out of control in the
// second season; one fungicide, in the fifth) and a mixture that would run
// for hours: the sink gets the short ones' rows while the long one runs, and
// stopping there, by the cancel flag or by the sink's answer, stops the long
// one before its next season. The rows are the finished ones, no other.
TEST(SweepRun, RowsReachTheSinkWhileALaterCombinationRuns) {
    const Scenario s = defaults();
    sweep::Settings settings;
    settings.years = 30000;
    settings.variations = {variation("select", "0/0, 3/0, 3/1")};
    // Seasons after which the test gives up waiting: were the rows held
    // until the long combination ends, the sink would see them only then.
    constexpr std::uint64_t kPatience = 10000;
    // The stop comes either through the cancel flag or through the sink returning false.
    for (const bool sinkStops : {false, true}) {
        for (int jobs : {1, 2, 3}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs) + (sinkStops ? ", the sink stops" : ", cancelled"));
            settings.jobs = jobs;
            std::atomic<bool> cancel{false};
            sweep::Control control;
            control.cancel = &cancel;
            control.progress = [&](const sweep::Progress& p) {
                if (p.seasonsDone >= kPatience) cancel = true;
            };
            std::vector<std::uint64_t> seen;
            // The sink receives rows in index order and returns false to stop the run. The second
            // row is the stopping point: either the sink sets cancel and returns true, or it
            // returns false.
            const sweep::Summary summary = sweep::run(s, settings, control, [&](sweep::Row&& row) {
                seen.push_back(row.index);
                if (seen.size() < 2) return true;
                if (!sinkStops) cancel = true;
                return !sinkStops;
            });
            // The long mixture at index 2 never finishes, so only rows 0 and 1 reach the sink.
            EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 1}));
            // The stop arrives well before kPatience seasons, which shows rows 0 and 1 were handed
            // over while index 2 was still running.
            EXPECT_LT(summary.seasons, kPatience);
            EXPECT_EQ(summary.finished, 2u);
            EXPECT_EQ(summary.sinkStopped, sinkStops);
            EXPECT_EQ(summary.cancelled, !sinkStops);
        }
    }
}

// Memory running out on a worker (the progress callback runs there and
// stands in for it) reaches the caller once the other workers have stopped.
TEST(SweepRun, AWorkersExceptionIsThrownToTheCaller) {
    const Scenario s = defaults();
    sweep::Settings settings;
    settings.years = 30000;
    settings.variations = {variation("select", "3/1"), variation("dose3", "0.125, 0.25, 0.5")};
    constexpr std::uint64_t kPatience = 10000;
    for (int jobs : {1, 2, 3}) {
        SCOPED_TRACE(jobs);
        settings.jobs = jobs;
        std::atomic<bool> cancel{false};
        std::uint64_t seasons = 0;
        sweep::Control control;
        control.cancel = &cancel;
        control.progress = [&](const sweep::Progress& p) {
            seasons = p.seasonsDone;
            // Once 20 seasons have run, the callback throws; sweep::run must rethrow this to the
            // caller.
            if (p.seasonsDone == 20) throw std::bad_alloc();
            if (p.seasonsDone >= kPatience) cancel = true;
        };
        EXPECT_THROW(sweep::run(s, settings, control), std::bad_alloc);
        // The count stays below kPatience, so the other workers stopped instead of running on.
        EXPECT_LT(seasons, kPatience);
    }
}

// Each changed setting must be refused: the error equals checkSweep's answer, no row is made and
// the progress callback is never called.
TEST(SweepRun, BadSettingsRunNothing) {
    const Scenario s = defaults();
    auto with = [](auto change) {
        sweep::Settings settings = strategySettings(2, 1);
        change(settings);
        return settings;
    };
    const std::vector<sweep::Settings> cases = {
        with([](sweep::Settings& o) { o.years = 0; }),
        with([](sweep::Settings& o) { o.shardIndex = 2, o.shardCount = 2; }),
        with([](sweep::Settings& o) {
            o.until = sweep::Until{5, 50};
        }),
        with([](sweep::Settings& o) {
            o.until = sweep::Until{3, 101};
        }),
        with([](sweep::Settings& o) { o.variations[0].name = "dose9"; }),
        with([](sweep::Settings& o) { o.variations[1].values.clear(); }),
        with([](sweep::Settings& o) { o.variations[1].name = "select"; }),
        with([](sweep::Settings& o) { o.variations.push_back(variation("seasonLength", "150")); }),
    };
    for (const auto& settings : cases) {
        int calls = 0;
        sweep::Control control;
        control.progress = [&](const sweep::Progress&) { ++calls; };
        const sweep::Result result = sweep::run(s, settings, control);
        EXPECT_FALSE(result.error.empty());
        EXPECT_TRUE(result.rows.empty());
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(result.error, sweep::checkSweep(s, settings));
    }
}

struct QuoteCase {
    const char* word;
    const char* quoted;
};

// Words made only of the characters in the first two cases stay bare. Any other word, including
// the empty one, is put in single quotes, and each single quote inside becomes '\''.
TEST(SweepCommandLine, WordsAreQuotedForTheShell) {
    const std::vector<QuoteCase> cases = {
        {"scenario.ssn", "scenario.ssn"},
        {"/home/ana/runs/a-b_c+d@e%f=g:h,i.ssn", "/home/ana/runs/a-b_c+d@e%f=g:h,i.ssn"},
        {"", "''"},
        {"my runs/a.ssn", "'my runs/a.ssn'"},
        {"ana's.ssn", "'ana'\\''s.ssn'"},
        {"$HOME`x`\"*?;&|<>(){}[]!#~\\\n.ssn", "'$HOME`x`\"*?;&|<>(){}[]!#~\\\n.ssn'"},
    };
    for (const auto& c : cases) EXPECT_EQ(sweep::shellQuote(c.word), c.quoted);
}

// The command line gives the years, each variation with its values joined by commas, the until
// pair as A:B, the shard as index/count, the CSV path and the scenario path. --jobs appears only
// when withJobs is set, and an empty scenario path is left out. A path starting with "-" gets "./"
// before it and is then quoted.
TEST(SweepCommandLine, WritesEveryValueAndSetting) {
    sweep::Settings settings = strategySettings(15, 4);
    settings.shardIndex = 1;
    settings.shardCount = 4;
    sweep::CommandOptions options;
    options.scenarioPath = "-trial 1.ssn";
    options.csvPath = "out.csv";
    EXPECT_EQ(sweep::commandLine(settings, options),
              "sporavel-batch --years 15 --vary select=3/0,3/1 --vary dose3=0.125,0.25,0.5,1,2 --until 3:50 "
              "--shard 1/4 --sweep-csv out.csv './-trial 1.ssn'");
    options.withJobs = true;
    options.scenarioPath.clear();
    options.csvPath = "-";
    EXPECT_EQ(sweep::commandLine(settings, options),
              "sporavel-batch --years 15 --vary select=3/0,3/1 --vary dose3=0.125,0.25,0.5,1,2 --until 3:50 "
              "--jobs 4 --shard 1/4 --sweep-csv ./-");
}

// A long combination first (the mixture) and short ones after it: with two
// or more workers, Control::finished hands the short ones' rows over while
// the first still runs, though the sink (in index order) has none yet; each
// finished row is reported once, with the numbers it gives run alone.
TEST(SweepRun, FinishedRowsAreReportedAsTheyFinishInAnyOrder) {
    const Scenario s = defaults();
    sweep::Settings settings;
    settings.years = 30000;
    // Index 0 is the long mixture; indices 1 to 4 are two unsprayed and two single-fungicide
    // combinations.
    settings.variations = {variation("select", "3/1, 0/0, 3/0, 0/0, 3/0")};
    constexpr std::uint64_t kPatience = 20000;
    for (int jobs : {2, 3}) {
        SCOPED_TRACE(jobs);
        settings.jobs = jobs;
        std::atomic<bool> cancel{false};
        std::mutex mutex;
        std::vector<std::string> finished;
        sweep::Control control;
        control.cancel = &cancel;
        control.progress = [&](const sweep::Progress& p) {
            if (p.seasonsDone >= kPatience) cancel = true;
        };
        std::atomic<int> sunk{0};
        int sunkWhenAllShortFinished = -1;
        // Called on worker threads in finishing order, so the lock guards the shared list. At the
        // fourth short row, the sink must not have received any row yet, because it takes rows in
        // index order and index 0 has not finished.
        control.finished = [&](const sweep::Row& row) {
            std::lock_guard lock(mutex);
            finished.push_back(row.line);
            if (finished.size() == 4) {
                sunkWhenAllShortFinished = sunk.load();
                cancel = true;  // every short one: no need to wait for the long one
            }
        };
        sweep::run(s, settings, control, [&](sweep::Row&&) {
            ++sunk;
            return true;
        });
        // A nonzero count means a row passed index 0 on its way to the sink.
        EXPECT_EQ(sunkWhenAllShortFinished, 0) << "the sink got a row before the first combination ended";
        std::lock_guard lock(mutex);
        ASSERT_EQ(finished.size(), 4u);
        std::set<std::string> lines(finished.begin(), finished.end());
        // Each short combination once, with its own index and the numbers it gives alone.
        for (std::uint64_t index = 1; index < 5; ++index) {
            sweep::Settings one = settings;
            one.jobs = 1;
            // Runs the value on its own, where it gets index 0; the leading index field is then
            // replaced by the index it has in the sweep before comparing.
            one.variations[0].values = {settings.variations[0].values[index]};
            std::string alone = sweep::run(s, one).rows.at(0).line;
            alone = std::to_string(index) + alone.substr(alone.find(','));
            EXPECT_EQ(lines.count(alone), 1u) << alone;
        }
    }
}
