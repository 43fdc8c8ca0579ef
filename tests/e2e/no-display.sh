#!/usr/bin/env bash
# Without a display the program refuses to start with one clear line, fast, and without a core.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

# A display number that no server on this machine holds.
for number in $(seq 90 199); do
  [ -e "/tmp/.X11-unix/X${number}" ] || [ -e "/tmp/.X${number}-lock" ] || break
done
missing=:${number}

cases=(
  "no display named|env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"
  "a display that does not exist|env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=${missing}"
  "a Wayland socket that does not exist|env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=prismova-nowhere"
)
for row in "${cases[@]}"; do
  what=${row%%|*}
  read -ra launcher <<<"${row#*|}"
  status=0
  timeout 10 "${launcher[@]}" "${PRISMOVA}" >"${E2E_WORK}/stdout" 2>"${E2E_WORK}/stderr" ||
    status=$?
  [ "${status}" -ne 124 ] || die "${what}: the program hung"
  ((status >= 1 && status < 128)) || die "${what}: exit status ${status}, expected a failure exit"
  lines=$(wc -l <"${E2E_WORK}/stderr")
  [ "${lines}" -eq 1 ] || die "${what}: ${lines} lines on stderr: $(cat "${E2E_WORK}/stderr")"
  grep -qi display "${E2E_WORK}/stderr" || die "${what}: unclear message: $(cat "${E2E_WORK}/stderr")"
  [ ! -s "${E2E_WORK}/stdout" ] || die "${what}: wrote to stdout"
  log "${what}: status ${status}, \"$(cat "${E2E_WORK}/stderr")\""
done
