// Seasons per second of a strategy sweep: 200 combinations (20 doses of
// Benzimidazole x 10 of Dithiocarbamate, both sprayed) of up to 10 seasons,
// run through the core's engine (sweep::run, with and without a progress
// callback and a cancel flag) and through the batch runner's entry
// (batch::run with the same --vary arguments, the CSV to memory).
//
// BM_SweepTwoJobsAgainstOne: 1,000 combinations (40 x 25 doses) of 10
// seasons, run with one job and then with two in every iteration; it reports
// the seasons per second of each and their ratio (on two cores the aim is
// 1.8 or more), and the processor time a season takes with two jobs against
// one ("cpu per season 2/1": near 1 when the threads cost nothing, whatever
// else the machine runs). Run it alone on a quiet machine:
//   build/bench/sweep_bench --benchmark_filter=TwoJobs --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "engine/sweep.h"
#include "model/defaults.h"
#include "model/scenario.h"

using namespace sporavel;

namespace {

const char* const kDose3 = "0.1 to 2 in 20 steps";
const char* const kDose1 = "1 to 10 in 10 steps";
constexpr int kYears = 10;

Scenario baseScenario() {
    Scenario s = builtInScenario();
    selectFungicides(s, 1, 3);
    return s;
}

sweep::Settings settings(int jobs) {
    sweep::Settings o;
    o.years = kYears;
    o.jobs = jobs;
    o.variations = {{"dose3", {}}, {"dose1", {}}};
    sweep::parseValues("dose3", kDose3, o.variations[0].values);
    sweep::parseValues("dose1", kDose1, o.variations[1].values);
    return o;
}

void report(benchmark::State& state, std::uint64_t seasons) {
    state.counters["seasons/s"] =
        benchmark::Counter(static_cast<double>(seasons) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["seasons"] = static_cast<double>(seasons);
}

void BM_SweepEngine(benchmark::State& state) {
    const Scenario s = baseScenario();
    const sweep::Settings o = settings(static_cast<int>(state.range(0)));
    const bool withControl = state.range(1) != 0;
    std::uint64_t seasons = 0;
    for (auto _ : state) {
        std::atomic<bool> cancel{false};
        std::atomic<std::uint64_t> calls{0};
        sweep::Control control;
        if (withControl) {
            control.cancel = &cancel;
            control.progress = [&](const sweep::Progress&) { calls.fetch_add(1, std::memory_order_relaxed); };
        }
        const sweep::Result r = sweep::run(s, o, control);
        if (r.rows.size() != 200) state.SkipWithError("not 200 rows");
        seasons = r.seasons;
        benchmark::DoNotOptimize(r.rows.data());
    }
    report(state, seasons);
}
BENCHMARK(BM_SweepEngine)
    ->ArgNames({"jobs", "progress"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SweepTwoJobsAgainstOne(benchmark::State& state) {
    const Scenario s = baseScenario();
    sweep::Settings o = settings(1);
    sweep::parseValues("dose3", "0.05 to 2 in 40 steps", o.variations[0].values);
    sweep::parseValues("dose1", "0.4 to 10 in 25 steps", o.variations[1].values);
    double seconds[2] = {0.0, 0.0};
    double processor[2] = {0.0, 0.0};
    std::uint64_t seasons[2] = {0, 0};
    for (auto _ : state) {
        double iteration = 0.0;
        for (int jobs = 1; jobs <= 2; ++jobs) {
            o.jobs = jobs;
            const std::clock_t cpuStart = std::clock();  // the process's, all threads
            const auto start = std::chrono::steady_clock::now();
            const sweep::Result r = sweep::run(s, o);
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            processor[jobs - 1] += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
            if (r.rows.size() != 1000) state.SkipWithError("not 1000 rows");
            seconds[jobs - 1] += elapsed;
            seasons[jobs - 1] += r.seasons;
            iteration += elapsed;
        }
        state.SetIterationTime(iteration);
    }
    const double one = static_cast<double>(seasons[0]) / seconds[0];
    const double two = static_cast<double>(seasons[1]) / seconds[1];
    state.counters["seasons/s jobs 1"] = one;
    state.counters["seasons/s jobs 2"] = two;
    state.counters["ratio"] = two / one;
    state.counters["cpu per season 2/1"] =
        (processor[1] / static_cast<double>(seasons[1])) / (processor[0] / static_cast<double>(seasons[0]));
}
BENCHMARK(BM_SweepTwoJobsAgainstOne)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_SweepBatchEntry(benchmark::State& state) {
    const std::string jobs = std::to_string(state.range(0));
    std::vector<std::string> args = {"sporavel-batch",
                                     "--years",
                                     std::to_string(kYears),
                                     "--select",
                                     "1,3",
                                     "--vary",
                                     std::string("dose3=") + kDose3,
                                     "--vary",
                                     std::string("dose1=") + kDose1,
                                     "--jobs",
                                     jobs};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::uint64_t seasons = sweep::run(baseScenario(), settings(1)).seasons;
    for (auto _ : state) {
        std::ostringstream out, err;
        if (batch::run(static_cast<int>(args.size()), argv.data(), out, err) != batch::kSuccess)
            state.SkipWithError("the batch runner failed");
        benchmark::DoNotOptimize(out.str().size());
    }
    report(state, seasons);
}
BENCHMARK(BM_SweepBatchEntry)->ArgName("jobs")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
