#!/usr/bin/env bash
# Runs the reliability tests (in the plain and the sanitizer build) and every
# fuzz target for SECONDS (default 60), and writes the figures they print
# into docs/RELIABILITY.md, between the "figures" markers.
# Usage: scripts/figures.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
doc=docs/RELIABILITY.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
filter='FileFaults.*:AttackerLinks.*:SettingsFilePermissions.*:RowPaths.*:Folders/Load.*:LoadHostProgram.*:BadInputs.*'

scripts/setup.sh build >&2
scripts/setup.sh build-sanitize -DVL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >&2
for b in build build-sanitize; do
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$b/tests/velumine_tests" --gtest_filter="$filter" >"$work/$b.log" 2>&1 || {
      tail -n 40 "$work/$b.log" >&2
      echo "reliability tests failed in $b" >&2
      exit 1
    }
  sed -n 's/^\[figure\] \(.*\): \([0-9-]*\)$/\1\t\2/p' "$work/$b.log" >"$work/$b.tsv"
  grep -E '^\[  PASSED  \]' "$work/$b.log" | sed 's/[^0-9]//g' >"$work/$b.passed"
done
scripts/fuzz.sh "$seconds" >"$work/fuzz.log" 2>&1 || {
  tail -n 40 "$work/fuzz.log" >&2
  echo "a fuzz target failed" >&2
  exit 1
}

{
  echo "<!-- figures: written by scripts/figures.sh from the run it describes; do not edit by hand -->"
  echo
  echo "Measured on $(date -u +%Y-%m-%d) at commit $(git rev-parse --short HEAD), on $(nproc) cores:"
  echo "$(cat "$work/build.passed") reliability tests passed in the plain build and $(cat "$work/build-sanitize.passed")" \
       "in the ASan + UBSan build; each fuzz target ran for $seconds s."
  echo
  echo "| Figure | Plain build | ASan + UBSan build |"
  echo "|---|---:|---:|"
  awk -F'\t' 'NR == FNR { plain[$1] = $2; order[++n] = $1; next } { san[$1] = $2 }
              END { for (i = 1; i <= n; ++i) printf "| %s | %s | %s |\n", order[i], plain[order[i]], san[order[i]] }' \
    "$work/build.tsv" "$work/build-sanitize.tsv"
  echo
  echo "| Fuzz target | Executions | Coverage (edges) | Findings |"
  echo "|---|---:|---:|---:|"
  sed -n 's/^fuzz \([a-z_]*\): \([0-9]*\) executions in [0-9]* s, coverage \([0-9?]*\) edges.*, \([0-9]*\) findings$/| \1 | \2 | \3 | \4 |/p' \
    "$work/fuzz.log"
  echo
  echo "<!-- figures: end -->"
} >"$work/block.md"

awk -v block="$work/block.md" '
  /^<!-- figures:/ && !/end -->/ { while ((getline line < block) > 0) print line; skipping = 1; next }
  /^<!-- figures: end -->/ { skipping = 0; next }
  !skipping { print }' "$doc" >"$work/doc.md"
cp "$work/doc.md" "$doc"
echo "Wrote the figures into $doc"
