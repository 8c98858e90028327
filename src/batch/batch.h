// The headless batch runner: runs seasons of a scenario without a user interface.
#pragma once

#include <ostream>

namespace sporavel::batch {

// Exit statuses.
constexpr int kSuccess = 0;
constexpr int kBadInput = 2;
constexpr int kOutOfControl = 3;
constexpr int kNumbersOutOfRange = 4;  // a season stopped: its numbers left the finite range

// The descriptors that "-" names: the scenario is read from `input`, the
// outputs are written to `output`, the descriptor behind the `out` stream.
struct Descriptors {
    int input = 0;
    int output = 1;
};

// Runs the command; `errIsTerminal` asks for a progress line during sweeps.
// `out` gets the help and the lines about the seasons, which go to `err`
// instead while an output is written to standard output.
int run(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal = false,
        const Descriptors& descriptors = {});

}  // namespace sporavel::batch
