// Comparison with another saved season file: reading it and running its
// season on a scenario of its own, for a 365-day season tracking 16
// subpopulations.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/other_season.h"
#include "engine/season.h"
#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "report/comparison.h"
#include "storage/season_file.h"

using namespace sporavel;

namespace {

// The year-long season of season_bench: twenty sprays of each fungicide.
Scenario yearLongSeason() {
    Scenario s = builtInScenario();
    s.subpopulationMode = 1;
    s.seasonLength = 365;
    s.anchors.back().day = 365;
    selectFungicides(s, 2, 4);
    for (int f = 1; f <= 4; ++f) {
        for (int i = 0; i < kScheduleEntries; ++i)
            s.fungicides[f].schedule[i] = {static_cast<std::int16_t>(1 + 18 * i), s.fungicides[f].defaultDose};
        normalizeSchedule(s, f);
    }
    return s;
}

// A saved season file of that scenario with `days` of its season simulated
// (0: none, the file holds no season); removed when the benchmark ends.
class SavedSeason {
public:
    explicit SavedSeason(int days) {
        char name[] = "/tmp/sporavel-bench-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) ::close(fd);
        path_ = name;
        Document doc(yearLongSeason());
        Scenario& s = doc.scenario;
        if (days > 0) {
            runContinue(doc);
            s.targetDay = static_cast<std::int16_t>(days);
            runSeasonStep(doc);
        }
        storage::saveSeason(doc, path_);
    }
    ~SavedSeason() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void compareWith(benchmark::State& state, int savedDays) {
    const SavedSeason file(savedDays);
    for (auto _ : state) {
        const OtherSeason other = loadOtherSeason(file.path());
        if (!other.season) state.SkipWithError(other.message.c_str());
        if (other.days().size() != 365) state.SkipWithError("the season did not run to its end");
        benchmark::DoNotOptimize(other.days().data());
    }
}

// The file holds no season: one whole season is run from it.
void ComparisonRunsTheSeasonOfAnIdleFile(benchmark::State& state) { compareWith(state, 0); }
// The file holds a season at day 182: the other half is run.
void ComparisonContinuesAMidSeasonFile(benchmark::State& state) { compareWith(state, 182); }
// The file holds a finished season: it is only read.
void ComparisonReadsAFinishedFile(benchmark::State& state) { compareWith(state, 366); }

// The side-by-side table of two finished year-long seasons.
void ComparisonTableOfTwoYearLongSeasons(benchmark::State& state) {
    Document doc(yearLongSeason());
    const Scenario& mine = doc.scenario;
    runContinue(doc);
    doc.scenario.targetDay = 366;
    runSeasonStep(doc);
    const SavedSeason file(0);
    const OtherSeason other = loadOtherSeason(file.path());
    for (auto _ : state) benchmark::DoNotOptimize(report::comparisonCsv(mine, *other.season));
}

}  // namespace

BENCHMARK(ComparisonRunsTheSeasonOfAnIdleFile)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(ComparisonContinuesAMidSeasonFile)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(ComparisonReadsAFinishedFile)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(ComparisonTableOfTwoYearLongSeasons)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
