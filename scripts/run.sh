#!/usr/bin/env bash
# Installs what the suite needs, builds it optimised and starts the main display
# program. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
. scripts/ccache-env.sh
BUILD=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKY_SANITIZE=OFF -DSKY_BUILD_TESTS=OFF
cmake --build "$BUILD" -j"$(nproc)"
PROGRAM="$BUILD/bin/skyloom"
if [ ! -x "$PROGRAM" ]; then
  echo "Built the suite into $BUILD/bin; the skyloom program is not part of this build yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$PROGRAM" "$@"
fi
exec "$PROGRAM" "$@"
