#!/usr/bin/env bash
# The program started as the window manager comes up, as from a session's autostart: the About
# dialog still comes up centred. Started in the midst of openbox's own start, Qt was seen to read
# a window's frame while openbox was still putting it together, as 1x1 around the 484x311 dialog;
# a program that centred by that frame put the dialog's top-left corner at the centre. A busy
# loop on the one processor that X, openbox and the program share stretches openbox's start, and
# the rounds start the program at steps of 10 ms into it. The loop runs from openbox's start until
# the dialog has been placed: the rest of a round needs no stretching.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"
# Centring by Qt's reading of the frame failed here in six runs of six, in rounds 1 to 16.
ROUNDS=16
command -v taskset >/dev/null || skip "taskset is not installed (util-linux)"

# This script and all it starts, the X server too, share its last processor with the busy loop.
cpu=$(taskset -cp $$ | sed 's/.*[:,-] *//')
taskset -cp "${cpu}" $$ >/dev/null
busy=
start_busy_loop() {
  sh -c 'while :; do :; done' &
  busy=$!
  STARTED_PIDS+=("${busy}")
}
stop_busy_loop() {
  kill "${busy}"
  wait "${busy}" 2>/dev/null || true
}

SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
start_x --no-window-manager
# The pointer rests at the centre, where the misplaced corner went: no placement may follow it.
xp move 960 540

leads=(0.02 0.03 0.04 0.05 0.06 0.07 0.08 0.09)
for round in $(seq "${ROUNDS}"); do
  lead=${leads[$((round % ${#leads[@]}))]}
  start_busy_loop
  start_wm
  sleep "${lead}"
  start_prismova
  xp wait-window About 15000 >/dev/null || die "round ${round}: the About dialog did not appear"
  check_dialog_placement
  stop_busy_loop
  kill -TERM "${PRISMOVA_PID}"
  expect_exit "round ${round}, SIGTERM" 143
  stop_wm
  log "round ${round}: the program started ${lead} s after openbox took the screen; dialog centred"
done
