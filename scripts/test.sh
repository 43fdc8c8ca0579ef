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
    ctest --preset "${preset}" ${PRISMOVA_EXCLUDE_LABEL:+--label-exclude "${PRISMOVA_EXCLUDE_LABEL}"} ||
    status=1
}

# PRISMOVA_PRESETS picks some of the three (CI splits them between releases when time is short);
# PRISMOVA_EXCLUDE_LABEL leaves out the tests of one label (a suite CI does not run on a release).
# PRISMOVA_LOAD_PASS=1 runs the end-to-end suites of the default build (labels e2e and wayland)
# once more at the end, with two busy loops per processor beside them (scripts/under-load.sh).
read -ra presets <<<"${PRISMOVA_PRESETS:-default sanitize mingw}"
for preset in "${presets[@]}"; do
  case ${preset} in
    default | sanitize | mingw) run "${preset}" ;;
    *)
      echo "test.sh: no preset '${preset}' (default, sanitize, mingw)" >&2
      status=1
      ;;
  esac
done
if [ "${PRISMOVA_LOAD_PASS:-0}" = 1 ]; then
  echo "=== default, under load: e2e and wayland ==="
  scripts/under-load.sh ctest --preset default -L 'e2e|wayland' \
    ${PRISMOVA_EXCLUDE_LABEL:+--label-exclude "${PRISMOVA_EXCLUDE_LABEL}"} || status=1
fi
exit "${status}"
