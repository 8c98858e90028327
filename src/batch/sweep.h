// Strategy sweeps: the same scenario run over every combination of a grid of
// parameter values, one result line per combination.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sporavel {
struct Scenario;
}

namespace sporavel::batch {

// One value of a varied parameter.
struct SweepValue {
    double real = 0.0;   // reals and integers
    int first = 0;       // select: A; subpops: 4 or 16
    int second = 0;      // select: B
    std::string text;    // as written in the output
};

struct Variation {
    std::string name;
    std::vector<SweepValue> values;
};

struct SweepOptions {
    int years = 1;
    std::vector<Variation> variations;
    std::optional<std::pair<int, double>> until;  // fungicide, percent
    int jobs = 1;
    int shardIndex = 0;
    int shardCount = 1;
    bool progress = false;  // a progress line on the error stream
};

constexpr std::uint64_t kMaxCombinations = 1000000;

// The names that may be varied, for messages.
std::string validSweepNames();

// Parses "NAME=V1,V2,..." into a variation, checking the name and every
// value. Returns an error text, empty when good.
std::string parseVariation(const std::string& argument, Variation& out);

// Checks the whole grid against the starting scenario before anything runs:
// names varied twice, the number of combinations, season lengths the
// susceptibility profile does not cover, and what cannot change while a
// season is in progress. Returns an error text, empty when good.
std::string checkSweep(const Scenario& base, const SweepOptions& options);

// Applies the values of combination `index` to a scenario.
void applyCombination(Scenario& s, const std::vector<Variation>& variations, std::uint64_t index);

// Runs the sweep and writes the header and the lines of this shard's
// combinations in combination order. Returns false if writing failed.
bool runSweep(const Scenario& base, const SweepOptions& options, std::ostream& out, std::ostream& progress);

}  // namespace sporavel::batch
