#!/usr/bin/env bash
# Runs the README's examples in order, as a newcomer would type them, on a
# fresh default device root: every `build/bin/velumine-prefs ...` line of its
# shell blocks, and each script block (one starting with `open`) through
# `run -` from default settings. Stops at the first that fails.
# Usage: scripts/readme-examples.sh [path/to/velumine-prefs]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$repo/build/bin/velumine-prefs}")

work=$(mktemp -d)
watcher=
cleanup() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The examples' own paths, in a folder of their own: pictures they write stay there.
mkdir -p "$work/build/bin" "$work/data"
ln -s "$program" "$work/build/bin/velumine-prefs"
ln -s "$repo/docs" "$work/docs"
export XDG_DATA_HOME="$work/data"
cd "$work"

ran=0
failed=0
run_example() {
  echo "\$ $1"
  if ! bash -c "$1" >"$work/out" 2>&1; then
    cat "$work/out"
    echo "readme-examples: failed: $1"
    failed=1
    return 1
  fi
  ran=$((ran + 1))
}

# A `watch` example waits for the next change: it runs beside the examples
# that follow, and must have seen one by the end.
finish_watcher() {
  if [ -n "$watcher" ] && { [ "${1-}" = wait ] || ! kill -0 "$watcher" 2>/dev/null; }; then
    if ! wait "$watcher"; then
      cat "$work/watch"
      echo "readme-examples: the watch example saw no change"
      failed=1
    fi
    watcher=
  fi
}

in_block= block= script=
while IFS= read -r line; do
  if [[ $line == '```'* ]]; then
    if [ -z "$in_block" ]; then
      in_block=${line#\`\`\`}
      script=
    else
      if [ "$in_block" = text ] && [[ $script == open* ]]; then
        run_example "build/bin/velumine-prefs reset --all" || break
        echo "\$ build/bin/velumine-prefs run - <<'END'"
        if ! printf '%s' "$script" | build/bin/velumine-prefs run - >"$work/out" 2>&1; then
          cat "$work/out"
          echo "readme-examples: the script block failed"
          failed=1
          break
        fi
        ran=$((ran + 1))
      fi
      in_block=
    fi
    continue
  fi
  [ "$in_block" = text ] && script+="$line"$'\n'
  [ "$in_block" = sh ] || continue
  [[ $line == build/bin/velumine-prefs* ]] || continue
  case $line in
    *" serve"*) continue ;;  # runs until stopped; the browser tests drive it
    *" watch "*)
      echo "\$ $line &"
      timeout 30 bash -c "${line%%#*}" >"$work/watch" 2>&1 &
      watcher=$!
      for _ in $(seq 300); do grep -q Watching "$work/watch" 2>/dev/null && break; sleep 0.1; done
      continue ;;
  esac
  run_example "$line" || break
  finish_watcher
done < "$repo/README.md"
finish_watcher wait

if [ "$failed" = 0 ]; then
  echo "readme-examples: $ran passed, 0 failed"
else
  exit 1
fi
