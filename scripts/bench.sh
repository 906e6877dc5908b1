#!/usr/bin/env bash
# Builds and runs every benchmark, then prints the table of goals: each figure,
# its baseline from the same run, the ratio, the goal and whether it is met
# (or "reported", for figures shown but not judged). Among them, whole
# processes of get, set and show beside GLib's gsettings (libglib2.0-bin, on
# its memory backend), in turns, pair by pair.
# Repetitions of all benchmarks are interleaved, so a figure and its baseline
# meet the same moments of a shared machine. Extra arguments go to Google
# Benchmark (e.g. --benchmark_filter=Map).
# --simulator [iphone|iphone6plus|ipad]: after them, how quickly the simulator's
# page follows the hand in Debian's chromium (bench/simulator-latency.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
simulator=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --simulator)
      simulator=iphone
      if [ $# -gt 1 ] && [[ "$2" != -* ]]; then simulator=$2; shift; fi ;;
    *) args+=("$1") ;;
  esac
  shift
done
scripts/setup.sh build >&2
build/bin/velumine_bench --benchmark_min_time=0.3 --benchmark_enable_random_interleaving=true ${args[@]+"${args[@]}"}
if [ -n "$simulator" ]; then
  [ -d tests/browser/node_modules/playwright-core ] || (cd tests/browser && npm ci --no-audit --no-fund >/dev/null)
  node bench/simulator-latency.mjs --device "$simulator"
fi
