// The batch runner's sweeps and the core's sweep engine give the same bytes,
// and the engine's command line runs the same sweep in the real program.
#include <atomic>
#include <cstdlib>

#include "batch_fixture.h"
#include "engine/sweep.h"
#include "model/defaults.h"
#include "model/scenario.h"
#include "storage/season_file.h"

using namespace sporavel;
using namespace sporavel::testing;

namespace {

// Compares the CSV text from sweep::run with the batch runner's --sweep-csv file, starting from
// the same scenario.
class SweepEngine : public TempDir {
protected:
    // The scenario the batch runner starts from: the defaults or a saved file.
    Scenario scenario(const std::string& file = {}) {
        // The runner's starting point is rebuilt by loading into a Document made from the built-in
        // defaults. The scenario is returned by value, so it outlives the Document.
        Document doc(builtInScenario());
        Scenario& s = doc.scenario;
        if (!file.empty()) {
            EXPECT_TRUE(storage::loadSeason(doc, file, file));
        }
        return s;
    }
    // The engine, with a progress callback and an unset cancel flag.
    std::string engineCsv(const Scenario& s, std::vector<std::string> varies, int years, int jobs,
                          std::optional<sweep::Until> until = {}, int shard = 0, int shards = 1) {
        sweep::Settings settings;
        settings.years = years;
        for (const auto& v : varies) {
            sweep::Variation variation;
            // An empty string means the variation parsed; otherwise it holds the problem text.
            const std::string problem = sweep::parseVariation(v, variation);
            EXPECT_TRUE(problem.empty()) << problem;
            settings.variations.push_back(variation);
        }
        settings.until = until;
        settings.jobs = jobs;
        settings.shardIndex = shard;
        settings.shardCount = shards;
        // cancel stays false so the sweep runs to the end. calls shows the progress callback fired
        // at least once.
        std::atomic<bool> cancel{false};
        std::atomic<int> calls{0};
        sweep::Control control;
        control.cancel = &cancel;
        control.progress = [&](const sweep::Progress&) { ++calls; };
        const sweep::Result result = sweep::run(s, settings, control);
        EXPECT_TRUE(result.error.empty()) << result.error;
        EXPECT_GT(calls.load(), 0);
        return result.csv();
    }
    // Every call reuses batch.csv, overwriting the previous sweep's file.
    std::string batchCsv(std::vector<std::string> args) {
        args.push_back("--sweep-csv");
        args.push_back(path("batch.csv"));
        const BatchResult r = runBatch(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return readFile(path("batch.csv"));
    }
};

}  // namespace

// Three sweeps are run: from the defaults, from a mid-season file, and from a file that went out
// of control, the last one sharded. Engine and runner are given different job counts, so the bytes
// must not depend on jobs.
TEST_F(SweepEngine, GivesTheBatchRunnersBytes) {
    ASSERT_EQ(runBatch({"--years", "2", "--to-day", "40", "--save", path("mid.ssn")}).status, 0);
    // Only a refusal is ruled out; this run ends out of control with status 3.
    ASSERT_NE(runBatch({"--years", "2", "--save", path("two.ssn")}).status, batch::kBadInput);  // out of control: 3

    // "0.125 to 2 doubling" gives 0.125, 0.25, 0.5, 1 and 2, the same five values the batch run
    // lists. With 2 selections that is 10 rows, and the header makes 11 lines.
    const std::string strategy =
        engineCsv(scenario(), {"select=3/0,3/1", "dose3=0.125 to 2 doubling"}, 6, 1, sweep::Until{3, 50});
    EXPECT_EQ(strategy, batchCsv({"--years", "6", "--vary", "select=3/0,3/1", "--vary", "dose3=0.125,0.25,0.5,1,2",
                                  "--until", "3:50", "--jobs", "2"}));
    EXPECT_EQ(lines(strategy).size(), 11u);
    // The runner also accepts a space after the comma and the range syntax, and gives the same
    // bytes without --jobs.
    EXPECT_EQ(strategy, batchCsv({"--years", "6", "--vary", "select=3/0, 3/1", "--vary", "dose3=0.125 to 2 doubling",
                                  "--until", "3:50"}));

    EXPECT_EQ(engineCsv(scenario(path("mid.ssn")), {"dose3=0.5,1", "interval1=7,10"}, 3, 2, sweep::Until{3, 1}),
              batchCsv({"--years", "3", "--vary", "dose3=0.5,1", "--vary", "interval1=7,10", "--until", "3:1",
                        path("mid.ssn")}));

    // 3 × 2 × 2 = 12 combinations, of which shard 1 of 3 is run; the engine uses 5 jobs and the
    // runner 1.
    EXPECT_EQ(engineCsv(scenario(path("two.ssn")), {"resistancePercent3=0.1,1,10", "cost1=1,2", "seasonLength=100,140"},
                        4, 5, sweep::Until{1, 5}, 1, 3),
              batchCsv({"--years", "4", "--vary", "resistancePercent3=0.1,1,10", "--vary", "cost1=1,2", "--vary",
                        "seasonLength=100,140", "--until", "1:5", "--shard", "1/3", "--jobs", "1", path("two.ssn")}));
}

// The scenario name begins with a dash and holds a quote, $HOME, double quotes and backquotes, so
// the generated command must quote it.
TEST_F(SweepEngine, ItsCommandLineRunsTheSameSweep) {
    // Names a shell would split, expand or read as options.
    const std::string scenarioName = "-it's $HOME \"trial\" `x`.ssn";
    ASSERT_EQ(runBatch({"--years", "1", "--save", path(scenarioName)}).status, 0);
    const Scenario s = scenario(path(scenarioName));

    sweep::Settings settings;
    settings.years = 3;
    settings.jobs = 2;
    settings.until = sweep::Until{3, 12.5};
    settings.variations.resize(3);
    settings.variations[0].name = "select";
    settings.variations[1].name = "dose3";
    settings.variations[2].name = "mutationRate3";
    ASSERT_TRUE(sweep::parseValues("select", "3/0, 3/1", settings.variations[0].values).empty());
    ASSERT_TRUE(sweep::parseValues("dose3", "0.1 to 1 in 4 steps", settings.variations[1].values).empty());
    ASSERT_TRUE(sweep::parseValues("mutationRate3", "0.00001, 0.001", settings.variations[2].values).empty());
    const sweep::Result result = sweep::run(s, settings);
    ASSERT_TRUE(result.error.empty()) << result.error;
    // 2 selections × 4 doses × 2 rates = 16 rows, so "0.1 to 1 in 4 steps" yields four values.
    ASSERT_EQ(result.rows.size(), 16u);

    // Relative paths work only because the shell first changes into dir. withJobs is set in just
    // one pass, so both forms of the command are run.
    for (const bool relative : {true, false}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        sweep::CommandOptions options;
        options.program = SPORAVEL_BATCH_PROGRAM;
        options.scenarioPath = relative ? scenarioName : path(scenarioName);
        options.csvPath = relative ? "the sweep's.csv" : path("the sweep's.csv");
        options.withJobs = relative;
        const std::string command = sweep::commandLine(settings, options);
        // Removing the CSV first keeps the previous pass's file from passing the check.
        std::filesystem::remove(path("the sweep's.csv"));
        const std::string shell = "cd " + sweep::shellQuote(dir.string()) + " && " + command;
        ASSERT_EQ(std::system(shell.c_str()), 0) << command;
        EXPECT_EQ(readFile(path("the sweep's.csv")), result.csv()) << command;
    }

    // The same with the results on standard output.
    sweep::CommandOptions options;
    options.program = SPORAVEL_BATCH_PROGRAM;
    options.scenarioPath = path(scenarioName);
    // Without csvPath the command writes the results to standard output, which the shell redirects
    // here.
    const std::string command = sweep::commandLine(settings, options) + " > " + sweep::shellQuote(path("stdout.csv"));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(readFile(path("stdout.csv")), result.csv());
}
