#!/usr/bin/env bash
# Sets up, builds and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests that start
# threads under ThreadSanitizer, then each fuzz target for a few seconds from
# its seed corpus (scripts/fuzz.sh runs them longer).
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
if [ "${VL_SKIP_TSAN:-0}" != 1 ]; then
  # The tests that start threads, in this process or in the host program they
  # run, carry the label `threads` (tests/CMakeLists.txt); the rest run on the
  # main thread only.
  scripts/setup.sh build-tsan -DVL_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan-suppressions.txt" \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads
fi
if [ "${VL_SKIP_FUZZ:-0}" != 1 ]; then
  scripts/fuzz.sh "${VL_FUZZ_SECONDS:-5}"
fi
