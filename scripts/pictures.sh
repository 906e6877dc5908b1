#!/usr/bin/env bash
# Draws the pictures docs/PICTURES.md shows, with velumine-prefs itself, on a
# fresh device root (every setting at its default, the demo themes installed).
# Usage: scripts/pictures.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scripts/setup.sh "$build"
vp="$build/bin/velumine-prefs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
device="$work/device"
out=docs/pictures
mkdir -p "$out"

"$vp" --root "$device" init >/dev/null
"$vp" --root "$device" snapshot -o "$out/root-iphone.png"
"$vp" --root "$device" --device ipad snapshot -o "$out/root-ipad.png"
"$vp" --root "$device" --device iphone6plus snapshot LockOtherPrefs -o "$out/lock-screen-iphone6plus.png"
"$vp" --root "$device" run - <<SCRIPT
open OffsetPrefs
tap-entry LSArtworkSize
type 240
snapshot $out/size-entry-iphone.png
SCRIPT
"$vp" --root "$device" run - <<SCRIPT
press heart
snapshot $out/post-iphone.png
SCRIPT
"$vp" --root "$device" --device ipad --orientation landscape snapshot LockOtherPrefs \
  -o "$out/lock-screen-ipad-landscape.png"
"$vp" --root "$device" snapshot --all -o "$work/all" >/dev/null
cp "$work/all/contact-sheet.png" "$out/every-page.png"
# Last: the drag stores the colour it ends on.
"$vp" --root "$device" run - <<SCRIPT
open DMVLColourPickerController
wait 0.5
touch-down 40 160
touch-move 100 170
touch-move 150 180
snapshot $out/colour-drag-iphone.png
SCRIPT
echo "Pictures are in $out"
