#!/usr/bin/env bash
# Builds the libFuzzer programs of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in a build folder of their own, writes each program's
# seed inputs from the test fixtures, and fuzzes every program for a short time,
# several at once. Every program first runs each input committed for the other programs
# under tests/fuzz/regressions/<name>/ whose format it reads (tests/fuzz/formats.txt),
# once; then it fuzzes, its own committed inputs first. Fails when any program finds a
# crash, a leak, a timeout or runaway memory, or leaves an input for one (crash-, oom-,
# leak-, timeout-) among its artifacts, naming it and the committed file it came from.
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

# What tests/fuzz/formats.txt says, without its comments: program, format, prefix.
table() { sed 's/#.*//' tests/fuzz/formats.txt | awk 'NF'; }
hex() { od -An -tx1 -v | tr -d ' \n'; }

# A kept file's format: its extension when the table names it, else its first bytes.
format_of() {
  local base=${1##*/} ext
  ext=${base##*.}
  ext=${ext,,}
  if [ "$ext" != "${base,,}" ] && table | awk -v f="$ext" '$2 == f {found = 1} END {exit !found}'; then
    echo "$ext"
    return
  fi
  case $(head -c 4 "$1" | hex) in
    49492a00 | 4d4d002a | 49492b00 | 4d4d002b) echo tif ;;
    0e031301) echo hdf ;;
    ffd8ff*) echo jpg ;;
    424d*) echo bmp ;;
  esac
}

# Each kept file that other programs read, as plain bytes (less the prefix its own
# program takes for its format) in $work/plain/: "format plain source" a line.
mkdir -p "$work/plain"
: > "$work/plain.txt"
n=0
for source in tests/fuzz/regressions/*/*; do
  format=$(format_of "$source")
  [ -n "$format" ] || continue
  owner=$(basename "$(dirname "$source")")
  while read -r prefix; do
    [ "$(head -c $((${#prefix} / 2)) "$source" | hex)" = "$prefix" ] || continue
    n=$((n + 1))
    tail -c +$((${#prefix} / 2 + 1)) "$source" > "$work/plain/$n"
    echo "$format $work/plain/$n $source" >> "$work/plain.txt"
    break
  done < <(table | awk -v p="$owner" -v f="$format" '$1 == p && $2 == f {print $3; n++} END {if (!n) print ""}')
done

# The inputs kept for the other programs that this one reads, into folder $2, each with
# the prefix it takes for its format, under the name libFuzzer gives an input (its
# SHA-1); $2.txt names the committed file each came from.
others_inputs() {
  local name=$1 out=$2 prefix plain source sum
  mkdir -p "$out"
  : > "$out.txt"
  awk -v p="$name" -v own="tests/fuzz/regressions/$name/" '
    NR == FNR { if ($1 == p) reads[$2] = reads[$2] " " ($3 == "" ? "-" : $3); next }
    ($1 in reads) && index($3, own) != 1 { n = split(reads[$1], prefix, " "); for (i = 1; i <= n; i++) print prefix[i], $2, $3 }
  ' <(table) "$work/plain.txt" | while read -r prefix plain source; do
    [ "$prefix" = - ] && prefix=
    { printf "$(sed 's/../\\x&/g' <<< "$prefix")"; cat "$plain"; } > "$out.new"
    sum=$(sha1sum < "$out.new")
    sum=${sum%% *}
    mv "$out.new" "$out/$sum"
    echo "$sum $source" >> "$out.txt"
  done
}

# One program: seeds; every input kept for the others that it reads, once; then its
# own kept inputs and the seeds, and fresh inputs.
fuzz_one() {
  local name=$1 dir="$work/$1"
  mkdir -p "$dir/seeds" "$dir/found" "$dir/artifacts"
  SKY_FUZZ_SEEDS="$dir/seeds" "$BUILD/bin/fuzz_$name" > "$dir/seeds.log" 2>&1 || {
    echo "fuzz_$name: writing its seeds failed"; cat "$dir/seeds.log"; return 1; }
  others_inputs "$name" "$dir/others"
  local others
  others=$(ls "$dir/others" | wc -l)
  local corpora=("$dir/found" "$dir/seeds")
  [ -d "tests/fuzz/regressions/$name" ] && corpora+=("tests/fuzz/regressions/$name")
  local status=0 failed_logs=()
  export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
  local limits=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/")
  if [ "$others" -gt 0 ]; then
    "$BUILD/bin/fuzz_$name" "${limits[@]}" -runs=0 "$dir/others" > "$dir/others.log" 2>&1 ||
      { status=$?; failed_logs+=("$dir/others.log"); }
  fi
  "$BUILD/bin/fuzz_$name" "${limits[@]}" -max_total_time="$SECONDS_EACH" -seed=1 -print_final_stats=1 \
    "${corpora[@]}" > "$dir/fuzz.log" 2>&1 || { status=$?; failed_logs+=("$dir/fuzz.log"); }
  # A process the target forks can meet a limit, write its input here and die while
  # libFuzzer itself goes on and ends with 0: what is left here is a finding all the same.
  local left=()
  for artifact in "$dir/artifacts"/{crash,oom,leak,timeout}-*; do
    [ -e "$artifact" ] && left+=("$artifact")
  done
  if [ "$status" -eq 0 ] && [ ${#left[@]} -eq 0 ]; then
    echo "fuzz_$name: inputs kept for others read: $others, fuzz runs: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz.log" | grep -o '[0-9]*$'), no finding"
    return 0
  fi
  echo "fuzz_$name: FINDING (exit status $status, inputs in $dir/artifacts)"
  local artifact from
  for artifact in "${left[@]}"; do
    # The committed files that hold the same bytes, if any.
    from=$({ cat "$dir/others.txt"; sha1sum "tests/fuzz/regressions/$name"/* 2>/dev/null || true; } |
      awk -v s="${artifact##*-}" '$1 == s {from = from sep $2; sep = ", "} END {if (from) printf " (from %s)", from}')
    echo "fuzz_$name: left $artifact$from"
  done
  for log in "${failed_logs[@]}"; do tail -n 60 "$log"; done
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
