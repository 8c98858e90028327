// How far a running sweep has come: seasons per second, the time left and
// the one progress line that `sporavel-batch --progress` and the "Compare
// Strategies" window both show.
#pragma once

#include <cstdint>
#include <string>

#include "engine/sweep.h"

namespace sporavel::sweep {

struct Pace {
    double seasonsPerSecond = 0.0;  // 0 before any time has passed
    double secondsLeft = -1.0;      // below 0: not known yet (no season done)
};

// The pace of a sweep of `years` seasons a combination after `elapsedSeconds`:
// the seasons still to run (combinationsTotal x years less those done) at the
// rate so far; no time left once every combination has finished.
Pace pace(const Progress& p, int years, double elapsedSeconds);

// A duration for people: "12 s", "3 min 05 s", "1 h 02 min"; "-" when not
// known (below 0 or not finite).
std::string durationText(double seconds);

// "1250 seasons per second" (rounded to a whole number).
std::string rateText(const Pace& pace);

// "3 of 8 combinations, 1250 seasons per second, 1 min 05 s left".
std::string progressLine(const Progress& p, const Pace& pace);

}  // namespace sporavel::sweep
