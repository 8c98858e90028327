#!/bin/bash
# Builds Sporavel and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSPORAVEL_BUILD_TESTS=OFF -DSPORAVEL_BUILD_BENCHMARKS=OFF
cmake --build build -j"$(nproc)" --target sporavel sporavel-batch
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running five seasons with sporavel-batch instead of the desktop program."
  exec ./build/src/sporavel-batch --years 5 --select 3,1
fi
exec ./build/src/sporavel "$@"
