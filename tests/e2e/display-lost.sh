#!/usr/bin/env bash
# The display connection is cut under the running program: it must end by itself, soon, with
# status 1 and a message, not hang and not crash.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

start_x
start_prismova_blue
xp wait-window About 5000 >/dev/null || die "the About dialog did not appear"
kill -KILL "${XVFB_PID}"
cut=$(now_ms)
wait_exit "${PRISMOVA_PID}" 5
log "display gone: the process ended $(($(now_ms) - cut)) ms later with status ${EXIT_STATUS}"
log "its stderr: $(head -n 3 "${E2E_WORK}/prismova-stderr.log")"
no_sanitizer_report "display gone"
if [ "${EXIT_STATUS}" -ne 1 ]; then
  crash_status "${EXIT_STATUS}" "with the display gone, the program" || true
  die "exit status ${EXIT_STATUS}, expected 1"
fi
[ -s "${E2E_WORK}/prismova-stderr.log" ] || die "nothing on stderr"
