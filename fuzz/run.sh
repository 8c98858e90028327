#!/bin/sh
# Builds the saved season file fuzzer with clang and runs it for a bounded time
# on a copy of the seed corpus (the repository is not changed).
#
#   fuzz/run.sh [seconds]      default 60
#
# Exits non-zero when the fuzzer finds a crash, a leak or undefined behaviour;
# the failing input is then kept in <build>/fuzz/artifacts/.
set -eu

SECS=${1:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${SPORAVEL_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}

cmake -S "$ROOT" -B "$BUILD" \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSPORAVEL_BUILD_FUZZERS=ON \
  -DSPORAVEL_BUILD_TESTS=OFF \
  -DSPORAVEL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" --target season_file_fuzz -j2

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
mkdir -p "$WORK/corpus" "$BUILD/fuzz/artifacts"
cp "$ROOT"/fuzz/corpus/* "$WORK/corpus/"

status=0
"$BUILD/fuzz/season_file_fuzz" \
  -max_total_time="$SECS" \
  -max_len=32768 \
  -timeout=10 \
  -print_final_stats=1 \
  -print_funcs=0 \
  -artifact_prefix="$BUILD/fuzz/artifacts/" \
  "$WORK/corpus" > "$WORK/fuzz.log" 2>&1 || status=$?

if [ "$status" -ne 0 ]; then
  tail -n 80 "$WORK/fuzz.log" >&2
  echo "season_file_fuzz: finding (exit $status); see $BUILD/fuzz/artifacts/" >&2
else
  grep -E '^(Done|stat::)' "$WORK/fuzz.log" || true
  echo "season_file_fuzz: no finding in ${SECS} s"
fi
exit "$status"
