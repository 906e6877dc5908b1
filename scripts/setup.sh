#!/usr/bin/env bash
# Installs what the project needs from Debian's packages (when missing) and
# builds it. Usage: scripts/setup.sh [build-dir] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config libplist-dev libcli11-dev nlohmann-json3-dev
          libgtest-dev libgmock-dev libbenchmark-dev libcairo2-dev fonts-liberation fonts-dejavu-core clang
          libclang-rt-14-dev locales libcpp-httplib-dev chromium libxml2-utils python3 dpkg-dev
          libglib2.0-bin)
# Node.js and npm drive the browser tests; Debian's packages only where none is on the machine
# (a newer Node.js installed another way conflicts with Debian's npm).
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# A locale whose decimal separator is a comma, for the tests that prove
# settings read the same under any locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen 2>/dev/null || true
  $SUDO locale-gen >/dev/null 2>&1 || true
fi

build=${1:-build}
shift || true
# Warnings are errors in our own builds; a packager's build leaves them warnings.
cmake -S . -B "$build" -G Ninja -DVL_WERROR=ON "$@" >/dev/null
cmake --build "$build"
