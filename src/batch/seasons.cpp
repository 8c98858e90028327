/*
 * Runs up to `years` seasons in a row on one scenario. When no season is running, the continue
 * step starts one first. The loop stops early if a season cannot start or the run cannot go on,
 * and reports how many seasons it ran.
 */
#include "batch/seasons.h"

#include "engine/season.h"
#include "model/scenario.h"

namespace sporavel::batch {

SeasonsOutcome runSeasons(Scenario& s, int years, std::optional<int> toDay,
                          const std::function<void(const Scenario&, int)>& afterStep) {
    SeasonsOutcome outcome;
    for (int n = 1; n <= years; ++n) {
        if (!(s.seasonInProgress && !s.seasonFinished)) {
            runContinue(s);
            if (!(s.seasonInProgress && !s.seasonFinished)) {
                outcome.startFailed = true;
                break;
            }
        }
        const bool last = n == years;
        // The last season stops at `toDay` when one is given; any other season aims past its final
        // day, at seasonLength + 1, so it runs to the end.
        s.targetDay = static_cast<std::int16_t>(last && toDay ? *toDay : s.seasonLength + 1);
        const int first = s.currentDay;
        runSeasonStep(s);
        ++outcome.seasonsRun;
        // afterStep gets the one-based number of the first day this step simulated.
        if (afterStep) afterStep(s, first + 1);
        if (s.cannotContinue) {
            outcome.outOfControl = true;
            break;
        }
    }
    return outcome;
}

}  // namespace sporavel::batch
