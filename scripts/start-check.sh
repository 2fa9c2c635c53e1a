#!/usr/bin/env bash
# Starts every program of a build the way a user does, from a copy of its folder, on a
# display of its own (Xvfb), and loads every shared library. A program passes when a
# window of its own with the expected title shows and the program is still running a
# moment later. Symbols are bound at start (LD_BIND_NOW), so a library that lacks one
# fails here, not at the user's first click. A failure names the program and shows
# what it printed.
#
#   bash scripts/start-check.sh [bin folder]        (default build/release/bin)
set -uo pipefail
cd "$(dirname "$0")/.."
BIN=$(realpath "${1:-build/release/bin}")
# On the display, whatever platform the caller's tests chose.
unset QT_QPA_PLATFORM
if [ -z "${START_CHECK_DISPLAY:-}" ]; then
  # One private display for the whole run; each program is closed before the next.
  # -noreset: by default the server resets when its last client leaves, and a program
  # that connects during the reset is refused ("could not connect to display").
  export START_CHECK_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$BIN"
fi

# Each program and the title its first window shows.
PROGRAMS=(
  "skyloom|VANTOREL : Viewer Interface"
  "tessmark|Vantorel : GCP Collection & Rectification"
  "sortwell|Classification"
  "chromix|Band Arithmetic"
  "clusterra|K-Means Clustering"
  "axiform|Principal Component Analysis"
  "dadovided|Dadovided"
  "razaradurova|Razaradurova"
  "alignor|Image Registration"
  "tilefit|Image Registration using GCP Chips"
  "brinewise|Ocean Parameter Retrieval"
  "thermascan|NOAA Thermascan Data Processing"
  "sarloader|Import"
  "seacolor|Read QRV W6 TQM Data"
  "orbdisc|Information about the Contents of the CD"
  "gridlocus|Gridlocus"
  "vantorel|Vantorel: Remote Sensing Image Processing"
)
LIBRARIES=(Cartogen Classgap Sievelook Preview Discprobe)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# From a copy of the folder, as an installed suite runs: nothing may lean on the build tree.
cp -a "$BIN" "$work/installed"
BIN=$work/installed

for lib in "${LIBRARIES[@]}"; do
  file="$BIN/lib$lib.so"
  if out=$(python3 -c 'import ctypes, os, sys; ctypes.CDLL(sys.argv[1], mode=os.RTLD_NOW)' "$file" 2>&1); then
    echo "start check: lib$lib.so loads"
  else
    echo "start check: lib$lib.so FAILED to load: ${out##*$'\n'}"
    failed=1
  fi
done

check_one() {
  local name=$1 title=$2 log="$work/$1.log" pid window seen= i
  HOME="$work/home-$name" LD_BIND_NOW=1 "$BIN/$name" > "$log" 2>&1 &
  pid=$!
  for i in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      if xdotool getwindowname "$window" 2>/dev/null | grep -qF -- "$title"; then seen=$window; break; fi
    done
    [ -n "$seen" ] && break
    sleep 0.1
  done
  if [ -n "$seen" ]; then
    sleep 1
    if kill -0 "$pid" 2>/dev/null; then
      echo "start check: $name shows \"$title\" and runs"
      kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
      return 0
    fi
  fi
  local status=running
  if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status="exit status $?"; fi
  kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  echo "start check: $name FAILED to start ($status; no window \"$title\")"
  sed -n 1,20p "$log" | sed "s/^/  $name: /"
  return 1
}

for entry in "${PROGRAMS[@]}"; do
  name=${entry%%|*} title=${entry#*|}
  if [ ! -x "$BIN/$name" ]; then
    echo "start check: $name FAILED: $BIN/$name is missing"
    failed=1
    continue
  fi
  check_one "$name" "$title" || failed=1
done
exit $failed
