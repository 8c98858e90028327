// Strategy sweeps in the batch runner: `--vary` and its options on the
// core's sweep engine (engine/sweep.h), which the desktop program shares.
#pragma once

#include <ostream>

#include "engine/sweep.h"

namespace sporavel::batch {

using SweepValue = sweep::Value;
using sweep::applyCombination;
using sweep::checkSweep;
using sweep::kMaxCombinations;
using sweep::parseVariation;
using sweep::Variation;

struct SweepOptions : sweep::Settings {
    bool progress = false;  // a progress line on the error stream
};

// The names that may be varied, for messages.
inline std::string validSweepNames() { return sweep::validNames(); }

// Runs the sweep (checked beforehand with checkSweep) and writes the header
// and the lines of this shard's combinations in combination order, and with
// `options.progress` a progress line to `progress`. Returns false if writing
// failed.
bool runSweep(const Scenario& base, const SweepOptions& options, std::ostream& out, std::ostream& progress);

}  // namespace sporavel::batch
