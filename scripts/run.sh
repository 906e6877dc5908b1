#!/usr/bin/env bash
# Sets up, builds and runs the host program: with no arguments it shows the
# pane's first page on the embedded default device root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build >&2
exec build/bin/velumine-prefs "$@"
