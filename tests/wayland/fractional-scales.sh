#!/usr/bin/env bash
# The test window covers every device pixel of its output in its colour at fractional and
# integer scales, from a buffer that stays small: sway scales the output, the program follows,
# and each scale shows one colour and the next that F8 steps to.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

# An output that sway divides at these scales without losing a device pixel at its edge: it gives
# a full-screen window a whole number of logical pixels, and at 1024x640 and scale 1.5 (682.67 x
# 426.67) that leaves the last device column and row uncovered, whatever the client.
OUTPUT_WIDTH=1280
OUTPUT_HEIGHT=800
start_sway 1
start_prismova_blue --protocol-log
wait_until 10 window About || die "the About dialog did not appear"
key Return
wait_until 10 no_window About || die "Enter did not close the About dialog"
colours=("0 0 255" "255 0 0" "255 255 0" "0 128 0" "0 0 0")
step=0
for scale in 1.25 1.5 2 1; do
  sm -q output HEADLESS-1 scale "${scale}" || die "sway did not take scale ${scale}"
  logical=$(awk -v w="${OUTPUT_WIDTH}" -v h="${OUTPUT_HEIGHT}" -v s="${scale}" \
    'BEGIN { printf "0 0 %d %d", int(w / s + 0.5), int(h / s + 0.5) }')
  wait_until 10 value_is "${logical}" window "Kelvador Prismova" rect ||
    later "at scale ${scale} the test window is $(window "Kelvador Prismova" rect), not ${logical}"
  for stepped in no yes; do
    [ "${stepped}" = no ] || { key F8; step=$((step + 1)); }
    read -ra COLOUR <<<"${colours[step]}"
    wait_until 10 output_is HEADLESS-1 "${COLOUR[@]}" ||
      later "at scale ${scale}, not every device pixel shows ${colours[step]}: ${LAST_DIFF}"
  done
  log "scale ${scale}: every device pixel of HEADLESS-1 showed the colour"
done
small_buffers "across the scales"
key Escape
expect_exit "Esc" 0
