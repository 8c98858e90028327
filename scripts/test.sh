#!/bin/bash
# Builds Sporavel and runs every test: the saved season file reader under the
# fuzzer for a bounded time (FUZZ_SECONDS, default 60), the scenario copied
# across threads under ThreadSanitizer, then the unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSPORAVEL_BUILD_TESTS=ON -DSPORAVEL_BUILD_BENCHMARKS=ON -DSPORAVEL_BUILD_PYTHON=ON
cmake --build build -j"$(nproc)"
bash fuzz/run.sh "${FUZZ_SECONDS:-60}"
bash scripts/thread-check.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
