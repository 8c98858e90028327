// Running seasons one after another without a user interface, as the batch
// runner and strategy sweeps do.
#pragma once

#include <functional>
#include <optional>

namespace sporavel {

struct Scenario;
struct Document;

struct SeasonsOutcome {
    int seasonsRun = 0;              // run steps that started or continued a season
    bool outOfControl = false;       // the last season ended with the epidemic out of control
    bool startFailed = false;        // a season could not be set up
    bool numbersOutOfRange = false;  // the last season was stopped: its numbers left the finite range
    bool stopped = false;            // `stop` answered true before all seasons were run
};

// Runs `years` seasons: a season in progress is finished first; otherwise
// Run/Continue starts the next one (answering No between seasons) and it runs
// to its end. With `toDay` the last season runs only until that day. Stops
// early when the epidemic gets out of control or a season is stopped with
// its numbers out of range. `afterStep` is called after
// every run step with the first day record it produced. `stop`, when given,
// is asked before every season; true ends the run there (outcome.stopped).
SeasonsOutcome runSeasons(Document& d, int years, std::optional<int> toDay,
                          const std::function<void(const Scenario&, int firstRecord)>& afterStep = {},
                          const std::function<bool()>& stop = {});

// The same on a plain scenario: no user interface, no report.
SeasonsOutcome runSeasons(Scenario& s, int years, std::optional<int> toDay,
                          const std::function<void(const Scenario&, int firstRecord)>& afterStep = {},
                          const std::function<bool()>& stop = {});

}  // namespace sporavel
