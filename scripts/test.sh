#!/usr/bin/env bash
# Installs what the suite needs, builds it with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
. scripts/ccache-env.sh
BUILD=${BUILD_DIR:-build/test}
JOBS=$(nproc)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKY_SANITIZE=ON -DSKY_BUILD_TESTS=ON
cmake --build "$BUILD" -j"$JOBS"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" --timeout 300
# The readers under libFuzzer (clang, its own build folder), a short run each.
bash scripts/fuzz.sh
