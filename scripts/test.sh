#!/usr/bin/env bash
# Installs what the suite needs, builds it with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/phase-times.sh

phase install
bash scripts/install-deps.sh
. scripts/ccache-env.sh
BUILD=${BUILD_DIR:-build/test}
JOBS=$(nproc)

# Line tables are enough for the sanitizers' stack traces and make objects and links
# much lighter than full debug information.
phase configure
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DSKY_SANITIZE=ON -DSKY_SHARED_LIBS=ON -DSKY_BUILD_TESTS=ON

phase build
cmake --build "$BUILD" -j"$JOBS"

phase tests
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" --timeout 300

# The readers under libFuzzer (clang, its own build folder), a short run each.
phase fuzz
bash scripts/fuzz.sh
phase_end
