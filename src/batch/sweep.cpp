/*
 * Writes a strategy sweep's header, then each row's line as the sweep engine hands it over. When
 * asked, it also keeps a progress line up to date on another stream, rewritten in place with a
 * carriage return. The progress callback and the row sink both capture local state by reference:
 * the start time, the time of the last report and the output stream.
 */
#include "batch/sweep.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace sporavel::batch {

namespace {

// Seconds as m:ss, or h:mm:ss from an hour on, with negatives shown as 0; for example, 3725 s
// gives 1:02:05.
std::string formatDuration(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

}  // namespace

bool runSweep(const Scenario& base, const SweepOptions& o, std::ostream& out, std::ostream& progress) {
    out << sweep::header(o);

    sweep::Control control;
    const auto started = std::chrono::steady_clock::now();
    auto lastReport = started;
    if (o.progress) {
        // The engine never runs two of these at once.
        control.progress = [&](const sweep::Progress& p) {
            const auto now = std::chrono::steady_clock::now();
            // At most one line every 250 ms, except that the final combination is always shown, so
            // the line ends complete.
            if (now - lastReport < std::chrono::milliseconds(250) && p.combinationsDone != p.combinationsTotal) return;
            lastReport = now;
            const double elapsed = std::chrono::duration<double>(now - started).count();
            const double rate = elapsed > 0 ? p.seasonsDone / elapsed : 0.0;
            // The time left assumes each remaining combination takes the average time of those
            // done so far; with none done, it reads 0.
            const double left =
                p.combinationsDone ? elapsed * (p.combinationsTotal - p.combinationsDone) / p.combinationsDone : 0.0;
            char buf[160];
            std::snprintf(buf, sizeof buf, "\r%llu of %llu combinations, %.0f seasons/s, %s left   ",
                          static_cast<unsigned long long>(p.combinationsDone),
                          static_cast<unsigned long long>(p.combinationsTotal), rate, formatDuration(left).c_str());
            progress << buf << std::flush;
        };
    }
    const sweep::Summary summary = sweep::run(base, o, control, [&](sweep::Row&& row) {
        out << row.line;
        // The stream's state is the sink's answer, so a failed write returns false.
        return static_cast<bool>(out);
    });
    // Ends the progress line so that later output on that stream starts on a fresh line.
    if (o.progress) progress << "\n";
    if (!summary.error.empty() || summary.sinkStopped) return false;
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace sporavel::batch
