#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, headless: the Linux build, the same
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run test windows

status=0
run() {
  local preset=$1
  echo "=== ${preset} ==="
  cmake --preset "${preset}" >/dev/null &&
    cmake --build --preset "${preset}" &&
    ctest --preset "${preset}" || status=1
}

run default
run sanitize
run mingw
exit "${status}"
