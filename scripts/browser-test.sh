#!/usr/bin/env bash
# Drives the simulator page in Debian's chromium (headless) with playwright-core
# from tests/browser (no browser download). Needs a build in build/.
# VL_SCREENSHOT=FILE.png also saves a picture of the page while it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! /usr/bin/chromium --headless --no-sandbox --disable-gpu --user-data-dir="$(mktemp -d)" \
     --dump-dom about:blank >/dev/null 2>&1; then
  echo "SKIPPED browser tests: /usr/bin/chromium cannot start here (install Debian's chromium)"
  exit 0
fi
cd tests/browser
[ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund >/dev/null
timeout 170 node --test --test-concurrency=1 .
