// Running seasons one after another as the batch runner does.
#pragma once

#include <functional>
#include <optional>

namespace sporavel {
struct Scenario;
}

namespace sporavel::batch {

struct SeasonsOutcome {
    int seasonsRun = 0;         // run steps that started or continued a season
    bool outOfControl = false;  // the last season ended with the epidemic out of control
    bool startFailed = false;   // a season could not be set up
};

// Runs `years` seasons: a season in progress is finished first; otherwise
// Run/Continue starts the next one (answering No between seasons) and it runs
// to its end. With `toDay` the last season runs only until that day. Stops
// early when the epidemic gets out of control. `afterStep` is called after
// every run step with the first day record it produced.
SeasonsOutcome runSeasons(Scenario& s, int years, std::optional<int> toDay,
                          const std::function<void(const Scenario&, int firstRecord)>& afterStep = {});

}  // namespace sporavel::batch
