#!/usr/bin/env bash
# Builds the suite optimised, as users run it, into build/release (or BUILD_DIR), with
# the benchmark programs (-DSKY_BUILD_BENCH=OFF leaves them out). Installs nothing; the
# callers do. Arguments go to CMake's configure step.
# The compiler is the one the tests are built and run with (clang); the standard and
# Qt headers every source shares are precompiled, which halves the build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
BUILD=${BUILD_DIR:-build/release}
# A folder configured with another compiler is configured afresh.
if [ -f "$BUILD/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-14$' "$BUILD/CMakeCache.txt"; then
  rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles"
fi
# The benchmarks are asked for each time: a folder once configured without them keeps that.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKY_SANITIZE=OFF \
  -DSKY_BUILD_TESTS=OFF -DSKY_PCH=ON -DSKY_BUILD_BENCH=ON "$@"
cmake --build "$BUILD" -j"$(nproc)"
