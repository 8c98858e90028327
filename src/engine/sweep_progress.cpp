/*
 * Turns a sweep's counters into a pace and into the text shown while it runs. pace derives the
 * rate and the time left from the seasons done. progressLine joins the counts with rateText and
 * durationText. The functions hold no state, so a caller computes a Pace first and passes it to
 * the text functions.
 */
#include "engine/sweep_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sporavel::sweep {

Pace pace(const Progress& p, int years, double elapsedSeconds) {
    Pace result;
    if (elapsedSeconds > 0) result.seasonsPerSecond = static_cast<double>(p.seasonsDone) / elapsedSeconds;
    // A finished sweep reports 0 left even before any rate is known; otherwise secondsLeft keeps
    // -1 until a season has been timed, and durationText shows that as "-".
    if (p.combinationsTotal > 0 && p.combinationsDone >= p.combinationsTotal) {
        result.secondsLeft = 0.0;
    } else if (result.seasonsPerSecond > 0) {
        // Years below 1 count as 1. For example, 8 combinations of 10 years with 30 seasons done
        // at 15 per second leave (80 - 30) / 15, about 3.3 s.
        const double planned = static_cast<double>(p.combinationsTotal) * std::max(1, years);
        result.secondsLeft = std::max(0.0, planned - static_cast<double>(p.seasonsDone)) / result.seasonsPerSecond;
    }
    return result;
}

std::string durationText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "-";
    // Rounded first, so 3725.4 s becomes 3725 and prints "1 h 02 min"; the seconds are dropped
    // once an hour is reached.
    const long long total = std::llround(seconds);
    char buf[64];
    if (total >= 3600) std::snprintf(buf, sizeof buf, "%lld h %02lld min", total / 3600, total % 3600 / 60);
    else if (total >= 60) std::snprintf(buf, sizeof buf, "%lld min %02lld s", total / 60, total % 60);
    else std::snprintf(buf, sizeof buf, "%lld s", total);
    return buf;
}

std::string rateText(const Pace& pace) {
    return std::to_string(std::llround(pace.seasonsPerSecond)) + " seasons per second";
}

std::string progressLine(const Progress& p, const Pace& pace) {
    return std::to_string(p.combinationsDone) + " of " + std::to_string(p.combinationsTotal) +
           (p.combinationsTotal == 1 ? " combination, " : " combinations, ") + rateText(pace) + ", " +
           durationText(pace.secondsLeft) + " left";
}

}  // namespace sporavel::sweep
