#!/bin/sh
# Builds the tests of scenarios copied across threads, and of sweeps on worker
# threads, with clang's ThreadSanitizer and runs them: any data race between
# a copy and its original, or between a sweep's workers, fails them.
#
#   scripts/thread-check.sh        (the build goes to build-tsan/)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${SPORAVEL_TSAN_BUILD_DIR:-$ROOT/build-tsan}

cmake -S "$ROOT" -B "$BUILD" \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DSPORAVEL_BUILD_TESTS=ON \
  -DSPORAVEL_BUILD_BENCHMARKS=OFF \
  -DSPORAVEL_BUILD_PYTHON=OFF >/dev/null
cmake --build "$BUILD" --target threads_tests -j2
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$BUILD/tests/threads_tests" --gtest_brief=1
echo "thread-check: no data race"
