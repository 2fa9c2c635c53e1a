#!/usr/bin/env bash
# Starts every program of a build the way a user does, each on a display of its own
# (Xvfb), and loads every shared library. A program passes when a window of its own with
# the expected title shows and the program is still running a moment later. Symbols
# are bound at start (LD_BIND_NOW), so a library that lacks one fails here, not at the
# user's first click. A failure names the program and shows what it printed.
#
#   bash scripts/start-check.sh [bin folder]        (default build/release/bin)
set -uo pipefail
cd "$(dirname "$0")/.."
BIN=$(realpath "${1:-build/release/bin}")
if [ -z "${START_CHECK_DISPLAY:-}" ]; then
  # One private display for the whole run; each program is closed before the next.
  export START_CHECK_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$BIN"
fi

# Each program and the title its first window shows.
PROGRAMS=(
  "skyloom|Skyloom"
  "tessmark|Tessmark"
  "sortwell|Sortwell"
  "chromix|Chromix"
  "clusterra|Clusterra"
  "axiform|Axiform"
  "dadovided|Dadovided"
  "razaradurova|Razaradurova"
  "alignor|Alignor"
  "tilefit|Tilefit"
  "brinewise|Brinewise"
  "thermascan|Thermascan"
  "sarloader|Sarloader"
  "seacolor|Seacolor"
  "orbdisc|Orbdisc"
  "gridlocus|Gridlocus"
  "vantorel|Vantorel"
)
LIBRARIES=(cartogen classgap sievelook preview discprobe)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

for lib in "${LIBRARIES[@]}"; do
  file="$BIN/lib$lib.so"
  if out=$(python3 -c 'import ctypes, os, sys; ctypes.CDLL(sys.argv[1], mode=os.RTLD_NOW)' "$file" 2>&1); then
    echo "start check: lib$lib.so loads"
  else
    echo "start check: lib$lib.so FAILED to load: $out"
    failed=1
  fi
done

check_one() {
  local name=$1 title=$2 log="$work/$1.log" pid window seen= i
  HOME="$work/home-$name" LD_BIND_NOW=1 "$BIN/$name" > "$log" 2>&1 &
  pid=$!
  for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      if xdotool getwindowname "$window" 2>/dev/null | grep -q -- "$title"; then seen=$window; break; fi
    done
    [ -n "$seen" ] && break
    sleep 0.1
  done
  if [ -n "$seen" ]; then
    sleep 1
    if kill -0 "$pid" 2>/dev/null; then
      echo "start check: $name shows \"$(xdotool getwindowname "$seen")\" and runs"
      kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
      return 0
    fi
  fi
  local status=running
  if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status="exit status $?"; fi
  kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  echo "start check: $name FAILED to start ($status; windows: $(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null | xargs -r -n1 xdotool getwindowname 2>/dev/null | tr '\n' ';'))"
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
