#!/usr/bin/env bash
# SIGTERM and SIGINT end the program promptly, in the test window and in the modal dialog: by
# terminating the application (status 0) or by the signal's default action, never a hang or core.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

start_x
for row in "TERM 15 window" "INT 2 dialog" "TERM 15 dialog" "INT 2 window"; do
  read -r signal number state <<<"${row}"
  start_prismova_blue
  if [ "${state}" = dialog ]; then
    xp wait-window About 5000 >/dev/null || die "the About dialog did not appear"
  fi
  kill -"${signal}" "${PRISMOVA_PID}"
  sent=$(now_ms)
  wait_exit "${PRISMOVA_PID}" 5
  log "SIG${signal} in the ${state}: ended $(($(now_ms) - sent)) ms later, status ${EXIT_STATUS}"
  no_sanitizer_report "SIG${signal}"
  [ "${EXIT_STATUS}" -eq 0 ] || [ "${EXIT_STATUS}" -eq $((128 + number)) ] ||
    die "SIG${signal} in the ${state}: exit status ${EXIT_STATUS}"
done
