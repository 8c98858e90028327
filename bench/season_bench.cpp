// Whole seasons: set-up and every simulated day to the season's end.
#include <benchmark/benchmark.h>

#include "engine/season.h"
#include "model/defaults.h"
#include "model/document.h"
#include "model/lists.h"
#include "model/scenario.h"

using namespace sporavel;

namespace {

void runSeason(benchmark::State& state, const Scenario& base) {
    for (auto _ : state) {
        Document doc(base);
        Scenario& s = doc.scenario;
        runContinue(doc);
        s.targetDay = static_cast<std::int16_t>(s.seasonLength + 1);
        runSeasonStep(doc);
        benchmark::DoNotOptimize(s.profit);
    }
    state.counters["seasons/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The default 140-day season, Dithiocarbamate and Benzimidazole sprayed, 4 subpopulations.
void DefaultSeasonTwoFungicides(benchmark::State& state) {
    Scenario s = builtInScenario();
    selectFungicides(s, 1, 3);
    runSeason(state, s);
}

// A 365-day season tracking 16 subpopulations, with twenty sprays of each of the
// two sprayed fungicides spread over the year.
void YearLongSeasonSixteenSubpopulations(benchmark::State& state) {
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
    runSeason(state, s);
}

}  // namespace

BENCHMARK(DefaultSeasonTwoFungicides)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(YearLongSeasonSixteenSubpopulations)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
