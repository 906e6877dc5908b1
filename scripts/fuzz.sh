#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each for
# SECONDS (default 60) from its seed corpus in fuzz/corpus/<target>/, one
# target after another.
# Usage: scripts/fuzz.sh [seconds] [target...]
#        scripts/fuzz.sh --campaign [minutes] [target...]
# A campaign runs every target at once, each for MINUTES (at least 30, the
# default), at the lowest priority (nice 19) so a shared machine stays usable,
# and prints each target's executions, coverage and findings.
# New inputs go to $VL_FUZZ_CORPUS/<target>/ (default .fuzz-corpus/, outside
# the build, so every run, short or long, starts from what earlier runs
# found); crashing inputs to build-fuzz/findings/<target>/; the seed corpora
# in the repository are only read.
# Reproduce a finding: build-fuzz/fuzz/fuzz_<target> build-fuzz/findings/<target>/<file>
set -euo pipefail
cd "$(dirname "$0")/.."
campaign=0
if [ "${1:-}" = "--campaign" ]; then
  campaign=1
  shift
  minutes=${1:-30}
  shift || true
  [ "$minutes" -ge 30 ] || { echo "a campaign runs at least 30 minutes a target" >&2; exit 2; }
  seconds=$((minutes * 60))
else
  seconds=${1:-60}
  shift || true
fi
corpus=${VL_FUZZ_CORPUS:-.fuzz-corpus}
build=build-fuzz
CC=clang CXX=clang++ scripts/setup.sh "$build" -DVL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/logs"
summary="$build/fuzz-summary.txt"
: > "$summary"
passed=0
failed=0

# Runs one target; its exit status is kept in the log folder.
run() {
  local t=$1 binary="$build/fuzz/fuzz_$1" status=0
  rm -rf "$build/findings/$t"
  mkdir -p "$corpus/$t" "$build/findings/$t"
  local prefix=()
  [ "$campaign" -eq 1 ] && prefix=(nice -n 19)
  "${prefix[@]}" "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t/" "$corpus/$t" "fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 || status=$?
  echo "$status" > "$build/logs/$t.status"
}

report() {
  local t=$1 log="$build/logs/$1.log" status
  status=$(cat "$build/logs/$t.status")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | sed 's/cov: //')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | sed 's/ft: //')
  findings=$(find "$build/findings/$t" -type f | wc -l)
  units=$(find "$corpus/$t" -type f | wc -l)
  line="fuzz $t: ${runs:-0} executions in $seconds s, coverage ${cov:-?} edges (${ft:-?} features), corpus $units, $findings findings"
  echo "$line" | tee -a "$summary"
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    failed=$((failed + 1))
    echo "--- $log (last lines)" >&2
    tail -n 40 "$log" >&2
  else
    passed=$((passed + 1))
  fi
}

present=()
for t in "${targets[@]}"; do
  if [ -x "$build/fuzz/fuzz_$t" ]; then
    present+=("$t")
  else
    echo "fuzz $t: no such target ($build/fuzz/fuzz_$t)" >&2
    failed=$((failed + 1))
  fi
done
if [ "$campaign" -eq 1 ]; then
  pids=()
  for t in "${present[@]}"; do
    run "$t" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
  for t in "${present[@]}"; do report "$t"; done
else
  for t in "${present[@]}"; do
    run "$t"
    report "$t"
  done
fi
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
