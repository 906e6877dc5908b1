#!/usr/bin/env bash
# Sets up, builds and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for
# a few seconds from its seed corpus (scripts/fuzz.sh runs them longer).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
scripts/setup.sh build
ctest --test-dir build --output-on-failure -j "$jobs"
scripts/browser-test.sh
if [ "${VL_SKIP_SANITIZERS:-0}" != 1 ]; then
  scripts/setup.sh build-sanitize -DVL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
fi
if [ "${VL_SKIP_FUZZ:-0}" != 1 ]; then
  scripts/fuzz.sh "${VL_FUZZ_SECONDS:-5}"
fi
