#!/usr/bin/env bash
# Installs what the suite needs, builds it with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then fuzzes every reader a short while;
# last builds the programs as users run them and starts each of them.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/phase-times.sh

phase install
bash scripts/install-deps.sh
. scripts/ccache-env.sh
BUILD=${BUILD_DIR:-build/test}
JOBS=$(nproc)

# One clang build serves the tests and the fuzz programs: the libraries are instrumented
# for coverage as well as sanitized, and built once. They are optimised a little (the
# sanitizers and the fuzzer run much faster so), the tests' own code is not; line tables
# are enough for readable stack traces. The headers every source shares are precompiled.
phase configure
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DSKY_SANITIZE=ON -DSKY_FUZZ=ON -DSKY_SHARED_LIBS=ON -DSKY_TESTS_UNOPTIMISED=ON -DSKY_BUILD_TESTS=ON -DSKY_PCH=ON

phase build
cmake --build "$BUILD" -j"$JOBS"

phase tests
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" --timeout 300

# The readers under libFuzzer, a short run each, from the same build.
phase fuzz
FUZZ_BUILD_DIR="$BUILD" FUZZ_CONFIGURED=1 bash scripts/fuzz.sh

# The build users run (scripts/run.sh): every program must start and show its window,
# every shared library must load. Its benchmarks are the ones to run: those of the test
# build are sanitized, and one left from an earlier release build would be stale.
phase "release build"
BUILD_DIR=build/release bash scripts/build-release.sh
phase "start check"
bash scripts/start-check.sh build/release/bin
phase_end
