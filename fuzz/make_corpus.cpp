// Writes the seed corpus of the saved season file fuzzer: a few files as the
// program saves them. Usage: season_file_corpus <directory>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/season.h"
#include "model/defaults.h"
#include "model/scenario.h"
#include "storage/season_file.h"

using namespace sporavel;

namespace {

// The built-in scenario as it stands, with no season started; it is written out as idle.ssn.
Scenario idle() {
    Scenario s = builtInScenario();
    return s;
}

// Runs the next season of `s` up to `day`.
void runTo(Scenario& s, int day) {
    // The scenario is moved into a Document for the engine and moved back at the end. A new season
    // is started with runContinue only when none is running, so a scenario left mid-season is
    // carried on. For example, running(0, 30) stops on day 30, and runTo(finished, seasonLength +
    // 1) then finishes that same season.
    Document d(std::move(s));
    if (!(d.scenario.seasonInProgress && !d.scenario.seasonFinished)) runContinue(d);
    d.scenario.targetDay = static_cast<std::int16_t>(day);
    runSeasonStep(d);
    s = std::move(d.scenario);
}

// Mode 0 or 1 goes straight into subpopulationMode, and fungicides 2 and 4 are the sprayed pair.
Scenario running(int mode, int day) {
    Scenario s = idle();
    s.subpopulationMode = static_cast<std::int16_t>(mode);
    selectFungicides(s, 2, 4);
    runTo(s, day);
    return s;
}

// Returns false if the file cannot be opened, if fewer bytes are written than were encoded, or if
// closing fails.
bool write(const std::string& path, const Scenario& s) {
    const std::vector<std::uint8_t> b = storage::encodeSeason(s);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, so it can be told apart from a failed write, which
    // exits with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    Scenario finished = running(0, 30);
    runTo(finished, finished.seasonLength + 1);
    Scenario third = finished;  // three years, three summaries
    for (int y = 0; y < 2; ++y) runTo(third, third.seasonLength + 1);
    // The && chain stops at the first file that fails, and perror then reports errno under the
    // directory's name.
    const bool ok = write(dir + "/idle.ssn", idle()) && write(dir + "/mid-season.ssn", running(0, 50)) &&
                    write(dir + "/finished.ssn", finished) &&
                    write(dir + "/sixteen-subpopulations.ssn", running(1, 70)) && write(dir + "/third-year.ssn", third);
    if (!ok) std::perror(dir.c_str());
    return ok ? 0 : 1;
}
