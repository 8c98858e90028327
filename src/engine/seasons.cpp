/*
 * Runs seasons one after another through the same steps the user interface uses. runContinue sets
 * a season up, runSeasonStep simulates it up to a target day, and the outcome records how many
 * steps ran and why the loop ended. The Scenario overload wraps the scenario in a Document for the
 * run and hands it back afterwards.
 */
#include "engine/seasons.h"

#include "engine/season.h"
#include "model/document.h"

namespace sporavel {

SeasonsOutcome runSeasons(Document& d, int years, std::optional<int> toDay,
                          const std::function<void(const Scenario&, int)>& afterStep,
                          const std::function<bool()>& stop) {
    SeasonsOutcome outcome;
    Scenario& s = d.scenario;
    for (int n = 1; n <= years; ++n) {
        if (stop && stop()) {
            outcome.stopped = true;
            break;
        }
        // A season already running is finished first. Otherwise Run/Continue must leave one
        // running, or nothing can be simulated.
        if (!(s.seasonInProgress && !s.seasonFinished)) {
            runContinue(d);
            if (!(s.seasonInProgress && !s.seasonFinished)) {
                outcome.startFailed = true;
                break;
            }
        }
        const bool last = n == years;
        // Only the last season stops at toDay. Every other one aims one day past its length, so it
        // runs to its end.
        s.targetDay = static_cast<std::int16_t>(last && toDay ? *toDay : s.seasonLength + 1);
        const int first = s.currentDay;
        runSeasonStep(d);
        ++outcome.seasonsRun;
        // simulateDay fills the record after the current day, so first + 1 is the first record
        // this step produced.
        if (afterStep) afterStep(s, first + 1);
        if (s.cannotContinue) {
            if (s.numbersOutOfRange) outcome.numbersOutOfRange = true;
            else outcome.outOfControl = true;
            break;
        }
    }
    return outcome;
}

SeasonsOutcome runSeasons(Scenario& s, int years, std::optional<int> toDay,
                          const std::function<void(const Scenario&, int)>& afterStep,
                          const std::function<bool()>& stop) {
    Document d(std::move(s));
    const SeasonsOutcome outcome = runSeasons(d, years, toDay, afterStep, stop);
    s = std::move(d.scenario);
    return outcome;
}

}  // namespace sporavel
