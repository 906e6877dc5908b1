#!/usr/bin/env bash
# Builds and runs every benchmark, then prints the table of goals: each figure,
# its baseline from the same run, the ratio, the goal and whether it is met.
# Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Map).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build >&2
exec build/bin/velumine_bench --benchmark_min_time=0.3 "$@"
