// The pace of a sweep and its progress line, as the batch runner and the
// strategies window show them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/sweep_progress.h"

using namespace sporavel::sweep;

namespace {

// Builds a Progress with only the three counts `pace` and `progressLine` read; every other field
// keeps its default.
Progress progress(std::uint64_t done, std::uint64_t total, std::uint64_t seasons) {
    Progress p;
    p.combinationsDone = done;
    p.combinationsTotal = total;
    p.seasonsDone = seasons;
    return p;
}

}  // namespace

// The rate is seasonsDone / elapsed, and the time left is the seasons still to run at that rate.
// For progress(2, 8, 20) over 10 years in 2 s, the rate is 20 / 2 = 10 a second, and 8 × 10 − 20 =
// 60 seasons are left, so 6 s. Once every combination is done, the time left is 0, even when fewer
// seasons ran than combinations × years. With no elapsed time or no season yet, the time left is
// −1.
TEST(SweepPace, IsTheSeasonsStillToRunAtTheRateSoFar) {
    const struct {
        Progress p;
        int years;
        double elapsed;
        double perSecond;
        double left;  // below 0: not known
    } cases[] = {
        {progress(0, 8, 0), 10, 0.0, 0.0, -1.0},   // nothing yet
        {progress(0, 8, 0), 10, 2.0, 0.0, -1.0},   // time, but no season
        {progress(2, 8, 20), 10, 2.0, 10.0, 6.0},  // 60 seasons left at 10 a second
        {progress(2, 8, 25), 10, 2.5, 10.0, 5.5},  // seasons of running combinations count
        {progress(8, 8, 80), 10, 4.0, 20.0, 0.0},  // all done
        {progress(7, 8, 70), 10, 7.0, 10.0, 1.0},
        {progress(8, 8, 30), 10, 3.0, 10.0, 0.0},   // out of control early: done is done
        {progress(3, 4, 200), 50, 0.0, 0.0, -1.0},  // no time has passed
        {progress(1, 1000000, 1), 30000, 1e-3, 1000.0, (1e6 * 30000 - 1) / 1000.0},
    };
    for (const auto& c : cases) {
        // Names the failing row by its counts, because the table's expectations are otherwise
        // anonymous.
        SCOPED_TRACE(std::to_string(c.p.combinationsDone) + " of " + std::to_string(c.p.combinationsTotal));
        const Pace result = pace(c.p, c.years, c.elapsed);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, which the last row's large
        // quotient (1e6 × 30000 − 1) / 1000 needs.
        EXPECT_DOUBLE_EQ(result.seasonsPerSecond, c.perSecond);
        EXPECT_DOUBLE_EQ(result.secondsLeft, c.left);
    }
}

// The text rounds to whole seconds before choosing a unit. So 59.4 reads "59 s", while 59.6 rounds
// to 60 and reads "1 min 00 s". From an hour up only hours and minutes show: 3725 s is "1 h 02
// min", with its 5 s dropped. Hours never roll over into days. Negative, infinite and NaN values
// all read "-".
TEST(SweepPace, DurationsAndTheLineReadAsPeopleWriteThem) {
    const struct {
        double seconds;
        const char* text;
    } durations[] = {
        {-1.0, "-"},
        {std::numeric_limits<double>::infinity(), "-"},
        {std::nan(""), "-"},
        {0.0, "0 s"},
        {0.4, "0 s"},
        {59.4, "59 s"},
        {59.6, "1 min 00 s"},
        {65.0, "1 min 05 s"},
        {3599.0, "59 min 59 s"},
        {3600.0, "1 h 00 min"},
        {3725.0, "1 h 02 min"},
        {90000.0, "25 h 00 min"},
    };
    for (const auto& d : durations) EXPECT_EQ(durationText(d.seconds), d.text) << d.seconds;

    // 3 of 8 combinations at 40 years is 320 seasons, and 120 have run, so 200 remain. At 0.1 s
    // the rate is 1200 a second, and 200 / 1200 ≈ 0.17 s, which rounds to "0 s". At 12 s the rate
    // is 10 a second and the time left is 20 s.
    const Progress p = progress(3, 8, 120);
    EXPECT_EQ(progressLine(p, pace(p, 40, 0.1)), "3 of 8 combinations, 1200 seasons per second, 0 s left");
    EXPECT_EQ(progressLine(p, pace(p, 40, 12.0)), "3 of 8 combinations, 10 seasons per second, 20 s left");
    // No season yet: the rate is 0 and the time left is unknown, shown as "-".
    EXPECT_EQ(progressLine(progress(0, 8, 0), pace(progress(0, 8, 0), 40, 1.0)),
              "0 of 8 combinations, 0 seasons per second, - left");
    // A total of one takes the singular "combination".
    EXPECT_EQ(progressLine(progress(0, 1, 0), pace(progress(0, 1, 0), 40, 1.0)),
              "0 of 1 combination, 0 seasons per second, - left");
    // rateText is the middle part of the progress line, on its own.
    EXPECT_EQ(rateText(pace(p, 40, 0.1)), "1200 seasons per second");
}
