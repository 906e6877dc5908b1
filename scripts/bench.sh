#!/usr/bin/env bash
# Builds and runs every benchmark, then prints the table of goals: each figure,
# its baseline from the same run, the ratio, the goal and whether it is met.
# Repetitions of all benchmarks are interleaved, so a figure and its baseline
# meet the same moments of a shared machine. Extra arguments go to Google
# Benchmark (e.g. --benchmark_filter=Map).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build >&2
exec build/bin/velumine_bench --benchmark_min_time=0.3 --benchmark_enable_random_interleaving=true "$@"
