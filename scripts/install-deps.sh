#!/usr/bin/env bash
# Installs the Debian packages the suite builds and tests with. Safe to run again:
# when every package is present it returns at once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libxkbcommon-dev
  libgl-dev
  libtiff-dev libgeotiff-dev libjpeg-dev
  libgtest-dev libgmock-dev
  gdal-bin proj-bin python3-gdal python3-numpy grass-core ghostscript
  libhdf4-alt-dev libsqlite3-dev sqlite3 mdbtools
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool xdg-utils fonts-liberation
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
