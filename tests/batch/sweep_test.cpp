// Strategy sweeps.
#include <charconv>
#include <functional>

#include "batch_fixture.h"
#include "engine/seasons.h"
#include "engine/sweep.h"
#include "model/defaults.h"
#include "model/scenario.h"

using namespace sporavel;
using namespace sporavel::batch;
using namespace sporavel::sweep;
using namespace sporavel::testing;

namespace {

// Inherits the temporary directory from TempDir, so tests can name output files with path() and
// read them back.
class Sweep : public TempDir {};

// Parses one --vary argument; parseVariation returns an empty string on success and a description
// otherwise, which the failing EXPECT prints, and v is returned either way so the test goes on.
Variation variation(const std::string& argument) {
    Variation v;
    const std::string problem = parseVariation(argument, v);
    EXPECT_TRUE(problem.empty()) << problem;
    return v;
}

// std::to_chars without a precision writes the shortest text that reads back to the same double,
// so CSV fields can be compared as strings only if the batch output uses this same form.
std::string shortest(double v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, p);
}

}  // namespace

// Rebuilds the one combination by hand (fungicides 3 and 1 selected, dose 0.75, four seasons) and
// expects each CSV field to match it; the data columns follow the --vary order, so dose3 comes
// before select.
TEST_F(Sweep, OnePointEqualsThePlainRunOfTheSameValues) {
    const BatchResult sweep =
        runBatch({"--years", "4", "--vary", "dose3=0.75", "--vary", "select=3/1", "--until", "3:0.01"});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    const auto rows = lines(sweep.out);
    // A header and exactly one data row.
    ASSERT_EQ(rows.size(), 2u);
    const auto f = fields(rows[1]);

    Scenario s = builtInScenario();
    selectFungicides(s, 3, 1);
    // Only entries with a nonzero day are doses in use; empty slots (day 0) are left alone, as the
    // dose3 case of EveryKindOfNameIsApplied expects.
    for (auto& e : s.fungicides[3].schedule)
        if (e.day) e.dose = 0.75;
    double profit = 0, loss = 0;
    int life = 0, season = 0;
    // The callback sees each finished season in turn: profit and loss are summed, and life keeps
    // the first season number at which fungicide 3's resistance reached 0.01, the threshold named
    // by --until; 0 means never and is written as an empty field.
    const auto outcome = runSeasons(s, 4, std::nullopt, [&](const Scenario& sc, int) {
        ++season;
        profit += sc.profit;
        loss += sc.damage.lossPercent;
        if (!life && sc.fungicides[3].resistancePercent >= 0.01) life = season;
    });
    EXPECT_EQ(f[0], "0");
    EXPECT_EQ(f[1], "0.75");
    EXPECT_EQ(f[2], "3/1");
    EXPECT_EQ(f[3], std::to_string(outcome.seasonsRun));
    EXPECT_EQ(f[4], "0");
    EXPECT_EQ(f[5], life ? std::to_string(life) : "");
    EXPECT_EQ(f[6], shortest(profit));
    // The loss field is the mean over the four requested years, not the sum.
    EXPECT_EQ(f[7], shortest(loss / 4));
    // Fields 8 to 11 hold the end resistance of fungicides 1 to 4, read from s after the run.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(f[7 + i], shortest(s.fungicides[i].resistancePercent));
    EXPECT_EQ(f[12], shortest(s.totalLesions));
}

// Two select values times three dose3 values give six combinations, numbered with the last --vary
// changing fastest; the output must be byte-identical for 1, 2 and 5 jobs, so the job count never
// changes the row order.
TEST_F(Sweep, CombinationOrderIndexShardsAndJobs) {
    const std::vector<std::string> base = {"--years",          "2",       "--vary", "select=3/0,3/1", "--vary",
                                           "dose3=0.25,0.5,1", "--until", "3:50"};
    // Appends extra arguments to the shared base, expects exit status 0 and returns standard
    // output.
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        const BatchResult r = runBatch(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const std::string one = run({"--jobs", "1"});
    EXPECT_EQ(run({"--jobs", "2"}), one);
    EXPECT_EQ(run({"--jobs", "5"}), one);
    const auto rows = lines(one);
    ASSERT_EQ(rows.size(), 7u);
    // rfind(prefix, 0) == 0 is a prefix test: the header must start with the index column, then
    // the varied names in --vary order.
    EXPECT_EQ(rows[0].rfind("index,select,dose3,years_run,out_of_control_year,effective_life,total_profit,", 0), 0u);
    const char* expected[] = {"0,3/0,0.25,", "1,3/0,0.5,", "2,3/0,1,", "3,3/1,0.25,", "4,3/1,0.5,", "5,3/1,1,"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rows[i + 1].rfind(expected[i], 0), 0u) << rows[i + 1];

    // Shards keep their lines; merged by index they give the whole sweep.
    std::vector<std::string> merged(6);
    // Shard k of 4 holds the rows whose index modulo 4 is k: shard 1 gets 1 and 5, shard 3 only 3,
    // and each shard repeats the header.
    for (int k = 0; k < 4; ++k) {
        const auto shard = lines(run({"--shard", std::to_string(k) + "/4", "--jobs", "2"}));
        EXPECT_EQ(shard[0], rows[0]);
        for (std::size_t i = 1; i < shard.size(); ++i) {
            // stoi reads the leading index and stops at the first comma.
            const int index = std::stoi(shard[i]);
            EXPECT_EQ(index % 4, k);
            merged[index] = shard[i];
        }
    }
    // A row missing from every shard would leave an empty string here, so this also proves that
    // each index appears in some shard.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(merged[i], rows[i + 1]);
}

// With --sweep-csv the table goes to the file and standard output stays empty; two latentPeriod
// values give a header and two rows.
TEST_F(Sweep, WritesTheTableToAFile) {
    const BatchResult r = runBatch({"--vary", "latentPeriod=8,12", "--sweep-csv", path("sweep.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(lines(readFile(path("sweep.csv"))).size(), 3u);
}

// One single-valued --vary argument, paired with a check of the scenario after it has been
// applied.
struct ApplyCase {
    const char* argument;
    std::function<void(const Scenario&)> check;
};

// Covers life-cycle, damage, economic and per-fungicide names, where a trailing digit is the
// fungicide number, plus the special names dose, interval, select and subpops.
TEST(SweepValues, EveryKindOfNameIsApplied) {
    const std::vector<ApplyCase> cases = {
        {"initialInoculum=123.5", [](const Scenario& s) { EXPECT_EQ(s.lifeCycle.initialInoculum, 123.5); }},
        {"inoculumReleaseDays=20", [](const Scenario& s) { EXPECT_EQ(s.lifeCycle.inoculumReleaseDays, 20); }},
        {"lesionLimit=1e6", [](const Scenario& s) { EXPECT_EQ(s.lifeCycle.lesionLimit, 1e6); }},
        {"damageConstant=5", [](const Scenario& s) { EXPECT_EQ(s.damage.damageConstant, 5); }},
        {"fixedCosts=10", [](const Scenario& s) { EXPECT_EQ(s.fixedCosts, 10); }},
        {"seasonLength=100", [](const Scenario& s) { EXPECT_EQ(s.seasonLength, 100); }},
        {"cost3=7", [](const Scenario& s) { EXPECT_EQ(s.fungicides[3].cost, 7); }},
        {"resistanceLevel2=50", [](const Scenario& s) { EXPECT_EQ(s.fungicides[2].resistanceLevel, 50); }},
        {"resistancePercent4=12.5", [](const Scenario& s) { EXPECT_EQ(s.fungicides[4].resistancePercent, 12.5); }},
        {"fitnessSporulation1=0.8", [](const Scenario& s) { EXPECT_EQ(s.fungicides[1].fitnessSporulation, 0.8); }},
        {"dose3=2",
         [](const Scenario& s) {
             // dose3 sets every used entry and zeroes the empty slots, while other fungicides'
             // schedules keep their doses (fungicide 2's last entry stays at 1.0).
             for (const auto& e : s.fungicides[3].schedule) EXPECT_EQ(e.dose, e.day ? 2.0 : 0.0);
             EXPECT_EQ(s.fungicides[2].schedule[19].dose, 1.0);
         }},
        {"interval3=10",
         [](const Scenario& s) {  // from its first day (1) every 10 days up to day 131, at its first dose
             // The 14 days 1, 11, …, 131 are packed at the end of the 20-slot array, in slots 6 to
             // 19, which leaves slots 0 to 5 empty with day 0.
             const auto& sched = s.fungicides[3].schedule;
             EXPECT_EQ(sched[5].day, 0);
             EXPECT_EQ(sched[6].day, 1);
             EXPECT_EQ(sched[19].day, 131);
             EXPECT_EQ(sched[19].dose, 0.5);
         }},
        {"interval1=3",
         [](const Scenario& s) {  // at most 20 applications
             // Days 1, 4, …, 58 fill all 20 slots (1 + 3 × 19 = 58), so the series is cut at the
             // array size and not at the season's end.
             const auto& sched = s.fungicides[1].schedule;
             EXPECT_EQ(sched[0].day, 1);
             EXPECT_EQ(sched[19].day, 58);
         }},
        {"select=3/3",
         [](const Scenario& s) {
             // A pair naming the same fungicide twice keeps the first and stores 0 (none) in the
             // second slot.
             EXPECT_EQ(s.selectedFungicides[0], 3);
             EXPECT_EQ(s.selectedFungicides[1], 0);
         }},
        {"subpops=16", [](const Scenario& s) { EXPECT_EQ(s.subpopulationMode, 1); }},
    };
    for (const auto& c : cases) {
        // Labels any failure below with the argument that caused it.
        SCOPED_TRACE(c.argument);
        Scenario s = builtInScenario();
        // Combination index 0 picks the first and only value of each variation.
        applyCombination(s, {variation(c.argument)}, 0);
        c.check(s);
    }
}

// seasonLength=50 comes first, and the days stop at 41 because 61 would pass day 49, so the
// shortened season is in effect when the interval is laid out; the three entries land in slots 17
// to 19.
TEST(SweepValues, IntervalOfAnEmptyScheduleStartsOnDayOneAtTheDefaultDose) {
    Scenario s = builtInScenario();
    // A default ScheduleEntry has day 0, so filling with it empties all 20 slots.
    s.fungicides[4].schedule.fill(ScheduleEntry{});
    applyCombination(s, {variation("seasonLength=50"), variation("interval4=20")}, 0);
    const auto& sched = s.fungicides[4].schedule;
    EXPECT_EQ(sched[16].day, 0);
    EXPECT_EQ(sched[17].day, 1);
    EXPECT_EQ(sched[18].day, 21);
    EXPECT_EQ(sched[19].day, 41);  // the season's last day is 49
    EXPECT_EQ(sched[19].dose, 0.25);
}

// Each bad sweep must exit with status 2, report an error, print nothing and create no CSV file,
// so validation happens before any output is opened. The last case multiplies to 10^5 × 11 =
// 1,100,000 combinations and is refused.
TEST_F(Sweep, BadSweepsAreRefusedBeforeAnythingRuns) {
    const std::vector<std::vector<std::string>> cases = {
        {"--vary", "dose9=1"},
        {"--vary", "Dose3=1"},
        {"--vary", "latentPeriod=0"},
        {"--vary", "resistanceLevel2=-1"},
        {"--vary", "ed50Sporulation4=nan"},
        {"--vary", "inoculumReleaseDays=2.5"},
        {"--vary", "seasonLength=1000"},
        {"--vary", "seasonLength=200"},  // longer than the susceptibility profile
        {"--vary", "interval3=0"},
        {"--vary", "select=5/1"},
        {"--vary", "subpops=8"},
        {"--vary", "cost3="},
        {"--vary", "cost3"},
        {"--vary", "cost3=1", "--vary", "cost3=2"},
        {"--vary", "cost1=1,2,3,4,5,6,7,8,9,10", "--vary", "cost2=1,2,3,4,5,6,7,8,9,10", "--vary",
         "cost3=1,2,3,4,5,6,7,8,9,10", "--vary", "cost4=1,2,3,4,5,6,7,8,9,10", "--vary",
         "fixedCosts=1,2,3,4,5,6,7,8,9,10", "--vary", "maximumRevenue=1,2,3,4,5,6,7,8,9,10,11"},
    };
    // args is a copy for each case, so appending --sweep-csv leaves the case list unchanged.
    for (auto args : cases) {
        args.push_back("--sweep-csv");
        args.push_back(path("never.csv"));
        const BatchResult r = runBatch(args);
        // args[1] is the first --vary value, which names the failing case.
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
        // All cases share the file name, so a case that wrongly created it would also fail every
        // later case.
        EXPECT_FALSE(std::filesystem::exists(path("never.csv"))) << args[1];
    }
    const BatchResult unknown = runBatch({"--vary", "dose9=1"});
    EXPECT_NE(unknown.err.find("initialInoculum"), std::string::npos);  // lists the valid names
    EXPECT_NE(unknown.err.find("interval4"), std::string::npos);
}
