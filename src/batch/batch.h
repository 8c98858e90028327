// The headless batch runner: runs seasons of a scenario without a user interface.
#pragma once

#include <ostream>

namespace sporavel::batch {

// Exit statuses.
constexpr int kSuccess = 0;
constexpr int kBadInput = 2;
constexpr int kOutOfControl = 3;

// Runs the command; `errIsTerminal` asks for a progress line during sweeps.
int run(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal = false);

}  // namespace sporavel::batch
