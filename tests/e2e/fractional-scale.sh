#!/usr/bin/env bash
# At fractional scale factors the device pixels of a full-screen window do not divide evenly
# into logical ones; every pixel of the screen must still show the test colour, before and after
# a click.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

start_x
for scale in 1.25 1.5 1.75; do
  export QT_SCALE_FACTOR=${scale}
  # Every pixel blue at start: the About dialog may come over it any time after that.
  start_prismova_blue
  close_startup_dialog "at scale ${scale}: "
  # Far apart, so that no two clicks make a double click.
  for step in "7 5 255 0 0" "900 700 255 255 0" "300 500 0 128 0"; do
    read -r x y r g b <<<"${step}"
    colour="${r} ${g} ${b}"
    xp click "${x}" "${y}"
    # shellcheck disable=SC2086
    xp wait-screen ${colour} 5000 >/dev/null ||
      { screenshot "fractional-scale-${scale}.png"; die "at scale ${scale} a click did not cover the screen in ${colour}"; }
  done
  log "scale ${scale}: the whole screen follows the cycle"
  xp key Escape
  expect_exit "Esc at scale ${scale}" 0
done
