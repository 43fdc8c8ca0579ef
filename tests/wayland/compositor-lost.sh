#!/usr/bin/env bash
# The compositor goes away under the running program: it ends at once by itself, with status 1
# and a line saying why, as on X11 when the X server goes (the same status on every Qt release).
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

start_sway 1
start_prismova_blue
wait_until 10 window About || die "the About dialog did not appear"
kill -KILL "${COMPOSITOR_PID}"
wait "${COMPOSITOR_PID}" 2>/dev/null || true
COMPOSITOR_PID=
cut=$(now_ms)
expect_exit "the compositor gone" 1
log "the process ended $(($(now_ms) - cut)) ms after the compositor"
grep -q "^prismova: lost the display: The Wayland connection" "${PRISMOVA_STDERR}" ||
  die "stderr does not say that the display was lost: $(tail -n 3 "${PRISMOVA_STDERR}")"
