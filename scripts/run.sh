#!/usr/bin/env bash
# Installs what the suite needs, builds it optimised and starts the main display
# program. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/release}
BUILD_DIR=$BUILD bash scripts/build-release.sh
PROGRAM="$BUILD/bin/skyloom"
if [ ! -x "$PROGRAM" ]; then
  echo "Built the suite into $BUILD/bin; the skyloom program is not part of this build yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$PROGRAM" "$@"
fi
exec "$PROGRAM" "$@"
