#!/usr/bin/env bash
# The colour cycle by real left clicks on a Wayland compositor: each click gives the next of
# the six colours over the whole output, exactly, and nothing changes by itself.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

start_sway 1
start_prismova_blue --protocol-log
wait_until 10 window About || die "the About dialog did not appear"
close_about_by_click
wait_until 10 output_is HEADLESS-1 0 0 255 || die "closing the dialog did not leave the output blue: ${LAST_DIFF}"

# Each click lands 150 px from the last, so no two make a double click.
cycle=(
  "255 0 0 red"
  "255 255 0 yellow"
  "0 128 0 green"
  "0 0 0 black"
  "255 255 255 white"
  "0 0 255 blue"
  "255 0 0 red"
)
x=100
for step in "${cycle[@]}"; do
  read -r r g b name <<<"${step}"
  click "${x}" 400
  wait_until 10 output_is HEADLESS-1 "${r}" "${g}" "${b}" ||
    die "the click at x=${x} did not give ${name}: ${LAST_DIFF}"
  log "click at x=${x}: the whole output is ${name}"
  x=$((x + 150))
done
screenshot wayland-colour-cycle

sleep 2
no_window About || die "the About dialog came back by itself"
output_is HEADLESS-1 255 0 0 || die "the output changed by itself: ${LAST_DIFF}"
log "2 s after the last click the output is still red and the dialog has not come back"
# Every colour came from a buffer of a few pixels, whatever the output's size.
small_buffers "over the cycle"
no_gl_stack "after the About dialog and the colour cycle"
key Escape
expect_exit "Esc" 0
