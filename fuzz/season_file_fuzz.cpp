// libFuzzer target for the saved season file reader: any bytes may be handed
// to it. A file that is accepted must encode again into a file that is
// accepted and that encodes to the very same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "storage/season_file.h"

using namespace sporavel;

namespace {

const Scenario& defaults() {
    static const Scenario base = [] {
        Scenario s = builtInScenario();
        return s;
    }();
    return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scenario s = defaults();
    if (storage::decodeSeason(s, data, size) != storage::DecodeResult::Ok) return 0;
    // What loading does next with a season in progress.
    UserInterface quiet;
    if (s.seasonInProgress) rebuildSprayList(s, quiet);

    const std::vector<std::uint8_t> bytes = storage::encodeSeason(s);
    Scenario again = defaults();
    if (storage::decodeSeason(again, bytes.data(), bytes.size()) != storage::DecodeResult::Ok) std::abort();
    if (storage::encodeSeason(again) != bytes) std::abort();
    return 0;
}
