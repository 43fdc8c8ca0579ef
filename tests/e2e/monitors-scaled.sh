#!/usr/bin/env bash
# At fractional scale factors a monitor's size in device pixels need not divide into logical
# ones. On two monitors, without and with a window manager, the test window must still cover
# every device pixel of the monitor holding the pointer, and not one beyond it.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

SCREEN_WIDTH=3200
SCREEN_HEIGHT=1080
start_x --no-window-manager
add_monitor A 1920 1080 0 0 screen
add_monitor B 1280 1024 1920 0
monitors_are 2 || die "the two monitors did not come up: $(xr --listactivemonitors)"
read -ra root_colour <<<"$(xp pixel 0 0)"

# monitor X Y W H, the other monitor X Y W H
monitors=(
  "A 0 0 1920 1080 1920 0 1280 1024"
  "B 1920 0 1280 1024 0 0 1920 1080"
)

# B's 1280x1024 device pixels are 853.3x682.7 logical ones at 1.5 and 731.4x585.1 at 1.75.
# A window manager sizes a full-screen window in device pixels itself; without one the program's
# own geometry is all there is.
# Set in logical pixels, the window came out 1280x1025 at 1.5 (a row below B) and 1279x1024 at
# 1.75 (B's last column uncovered): Qt rounds the size on its way back to device pixels.
for wm in openbox none; do
  if [ "${wm}" = openbox ]; then start_wm; fi
  for scale in 1.5 1.75; do
    export QT_SCALE_FACTOR=${scale}
    for row in "${monitors[@]}"; do
      read -r name mx my mw mh ox oy ow oh <<<"${row}"
      case="${name} at scale ${scale}, wm ${wm}"
      px=$((mx + 50)) py=$((my + 50))
      xp move "${px}" "${py}"
      start_prismova
      xp wait-window About 5000 >/dev/null || die "${case}: the About dialog did not appear"
      wait_until 5 focus_is About || die "${case}: the About dialog does not have the focus"
      xp key Return
      wait_until 5 no_window About || die "${case}: Enter did not close the About dialog"
      xp click "${px}" "${py}"
      info=$(xp window-info "$(xp find-window "Kelvador Prismova")")
      wait_area 5 255 0 0 "${mx}" "${my}" "${mw}" "${mh}" || {
        screenshot "monitors-scaled-${name}-${scale}-${wm}.png"
        die "${case}: monitor ${name} is not wholly red; the test window is" \
          "$(window_field "${info}" client)"
      }
      area_is "${root_colour[@]}" "${ox}" "${oy}" "${ow}" "${oh}" ||
        die "${case}: the test window spills onto the other monitor"
      area_is "${root_colour[@]}" 1920 1024 1280 56 || {
        screenshot "monitors-scaled-${name}-${scale}-${wm}.png"
        die "${case}: the test window spills below monitor B; it is" \
          "$(window_field "${info}" client)"
      }
      log "${case}: the test window covers ${mw}x${mh}+${mx}+${my} and nothing else"
      xp key Escape
      expect_exit "${case}: Esc" 0
    done
  done
  if [ "${wm}" = openbox ]; then stop_wm; fi
done
