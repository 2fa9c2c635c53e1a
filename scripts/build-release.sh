#!/usr/bin/env bash
# Builds the suite optimised, as users run it, into build/release (or BUILD_DIR).
# Installs nothing; the callers do. Arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
BUILD=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKY_SANITIZE=OFF -DSKY_BUILD_TESTS=OFF "$@"
cmake --build "$BUILD" -j"$(nproc)"
