#!/usr/bin/env bash
# Sets up, builds and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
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
