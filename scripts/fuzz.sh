#!/usr/bin/env bash
# Builds the libFuzzer programs of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in a build folder of their own, writes each program's
# seed inputs from the test fixtures, and fuzzes every program for a short time,
# several at once. Every committed input under tests/fuzz/regressions/<name>/ is run
# first. Fails when any program finds a crash, a leak, a timeout or runaway memory, or
# leaves an input for one (crash-, oom-, leak-, timeout-) among its artifacts, naming it.
#
#   FUZZ_SECONDS=15 bash scripts/fuzz.sh [name...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
. scripts/phase-times.sh
BUILD=${FUZZ_BUILD_DIR:-build/fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-15}
JOBS=$(nproc)
PARALLEL=${FUZZ_PARALLEL:-$JOBS}

# -O1 with line tables: quick to build, quick enough to fuzz, readable stack traces.
# FUZZ_CONFIGURED=1 reuses a build folder configured with -DSKY_FUZZ=ON already (the
# test build of scripts/test.sh is one): only what is missing is built.
phase "fuzz build"
if [ "${FUZZ_CONFIGURED:-0}" != 1 ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DSKY_FUZZ=ON -DSKY_SANITIZE=OFF -DSKY_BUILD_TESTS=OFF -DSKY_BUILD_BENCH=OFF > "$BUILD.configure.log" 2>&1 ||
    { cat "$BUILD.configure.log"; exit 1; }
fi
cmake --build "$BUILD" --target sky_fuzz -j"$JOBS"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for program in "$BUILD"/bin/fuzz_*; do names+=("$(basename "$program" | sed 's/^fuzz_//')"); done
fi

work="$BUILD/fuzz-runs"
rm -rf "$work"
mkdir -p "$work"

# One program: seeds, then the regressions and the seeds, then fresh inputs.
fuzz_one() {
  local name=$1 dir="$work/$1"
  mkdir -p "$dir/seeds" "$dir/found" "$dir/artifacts"
  SKY_FUZZ_SEEDS="$dir/seeds" "$BUILD/bin/fuzz_$name" > "$dir/seeds.log" 2>&1 || {
    echo "fuzz_$name: writing its seeds failed"; cat "$dir/seeds.log"; return 1; }
  local corpora=("$dir/found" "$dir/seeds")
  [ -d "tests/fuzz/regressions/$name" ] && corpora+=("tests/fuzz/regressions/$name")
  local status=0
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    "$BUILD/bin/fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -seed=1 \
      -artifact_prefix="$dir/artifacts/" -print_final_stats=1 "${corpora[@]}" > "$dir/fuzz.log" 2>&1 || status=$?
  # A process the target forks can meet a limit, write its input here and die while
  # libFuzzer itself goes on and ends with 0: what is left here is a finding all the same.
  local left=()
  for artifact in "$dir/artifacts"/{crash,oom,leak,timeout}-*; do
    [ -e "$artifact" ] && left+=("$artifact")
  done
  if [ "$status" -eq 0 ] && [ ${#left[@]} -eq 0 ]; then
    echo "fuzz_$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz.log" | grep -o '[0-9]*$') runs, no finding"
    return 0
  fi
  echo "fuzz_$name: FINDING (exit status $status, inputs in $dir/artifacts)"
  for artifact in "${left[@]}"; do echo "fuzz_$name: left $artifact"; done
  tail -n 60 "$dir/fuzz.log"
  return 1
}

phase "fuzz runs"
failed=0
pids=()
running=0
for name in "${names[@]}"; do
  fuzz_one "$name" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
phase_end
exit "$failed"
