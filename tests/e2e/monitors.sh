#!/usr/bin/env bash
# Two monitors side by side on one screen, without and with a window manager: whichever holds
# the pointer at start-up, the test window covers exactly that one and leaves the other alone,
# the About dialog comes up centred on it, and clicks, keys and the menu work there.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

SCREEN_WIDTH=3200
SCREEN_HEIGHT=1080
start_x --no-window-manager
# B is the primary monitor: the pointer's monitor comes before it, and it takes the window when
# the pointer rests where no monitor shows.
add_monitor A 1920 1080 0 0 screen
add_monitor '*B' 1280 1024 1920 0
monitors_are 2 || die "the two monitors did not come up: $(xr --listactivemonitors)"
# What no window covers shows the root's own colour.
read -ra root_colour <<<"$(xp pixel 0 0)"
xp screen-is "${root_colour[@]}" || die "the empty screen is not one colour"

# case, the pointer at start-up, the monitor to cover (X Y W H), the other monitor (X Y W H)
cases=(
  "on-A 960 540 A 0 0 1920 1080 B 1920 0 1280 1024"
  "on-B 2560 512 B 1920 0 1280 1024 A 0 0 1920 1080"
  "off-both 2560 1050 B 1920 0 1280 1024 A 0 0 1920 1080"
)

# untouched_elsewhere WHAT: the other monitor, and the strip below B that no monitor shows.
untouched_elsewhere() {
  area_is "${root_colour[@]}" "${ox}" "${oy}" "${ow}" "${oh}" ||
    die "$1: the test window spills onto monitor ${other}"
  area_is "${root_colour[@]}" 1920 1024 1280 56 ||
    die "$1: the test window spills below monitor B"
}

for wm in none openbox; do
  if [ "${wm}" = openbox ]; then start_wm; fi
  for row in "${cases[@]}"; do
    read -r label at_x at_y name mx my mw mh other ox oy ow oh <<<"${row}"
    case=${label}-${wm}
    # Later the pointer rests off the monitor's middle, where the dialog comes up, so that keys
    # go to the test window also when no window manager gives it the focus.
    px=$((mx + 100)) py=$((my + 100))
    xp move "${at_x}" "${at_y}"

    # A slow start may show the dialog before a check of the whole monitor has seen it blue: the
    # pixels are checked once the dialog has closed.
    start_prismova
    xp wait-window About 10000 >/dev/null || die "${case}: the About dialog did not appear"
    xp move "${px}" "${py}"
    info=$(xp window-info "$(xp find-window "Kelvador Prismova")")
    [ "$(window_field "${info}" client)" = "${mx} ${my} ${mw} ${mh}" ] ||
      die "${case}: the test window does not cover monitor ${name}: ${info}"
    check_dialog_placement "${mx}" "${my}" "${mw}" "${mh}"
    check_dialog_face
    screenshot "monitors-${case}-about.png"
    read -r close_x close_y <<<"$(dialog_point 243 282)"
    xp click "${close_x}" "${close_y}"
    wait_until 5 no_window About || die "${case}: a click on Close left the dialog open"
    xp move "${px}" "${py}"
    wait_area 5 0 0 255 "${mx}" "${my}" "${mw}" "${mh}" ||
      die "${case}: monitor ${name} is not wholly blue"
    untouched_elsewhere "${case}"
    log "${case}: the test window covers ${mw}x${mh}+${mx}+${my} and nothing else"
    if [ "${label}" = off-both ]; then
      # Only the choice of monitor differs from the run on B.
      xp key Escape
      expect_exit "${case}: Esc" 0
      continue
    fi

    xp click $((mx + mw - 50)) $((my + mh - 50))
    wait_area 5 255 0 0 "${mx}" "${my}" "${mw}" "${mh}" ||
      die "${case}: a click did not turn monitor ${name} red"
    xp key F8
    wait_area 5 255 255 0 "${mx}" "${my}" "${mw}" "${mh}" ||
      die "${case}: F8 did not turn monitor ${name} yellow"
    untouched_elsewhere "${case} after two steps"
    log "${case}: a click and F8 step the colour on monitor ${name}"

    # In the middle the menu opens at the pointer; by the edge where the other monitor begins, it
    # opens beside the pointer and stays on this one.
    for where in middle edge; do
      menu_x=$((mx + mw / 2)) menu_y=$((my + mh / 3))
      [ "${where}" = edge ] && menu_x=$((mx + mw - 5))
      xp click "${menu_x}" "${menu_y}" 3
      wait_until 5 xp popup || die "${case}: a right click opened no menu"
      read -r _ x y w h <<<"$(xp popup)"
      ((x >= mx && y >= my && x + w <= mx + mw && y + h <= my + mh)) ||
        die "${case}: the menu at the ${where} (${w}x${h}+${x}+${y}) runs off monitor ${name}"
      if [ "${where}" = middle ]; then
        [ "${x},${y}" = "${menu_x},${menu_y}" ] ||
          die "${case}: the menu opened at ${x},${y}, not at the pointer ${menu_x},${menu_y}"
        screenshot "monitors-${case}-menu.png"
      else
        ((x <= menu_x && menu_x <= x + w && y == menu_y)) ||
          die "${case}: the menu by the edge (${w}x${h}+${x}+${y}) is not beside the pointer"
      fi
      xp key Escape
      wait_until 5 no_popup || die "${case}: Esc did not close the menu"
      running "${PRISMOVA_PID}" || die "${case}: Esc in the menu ended the program"
    done
    log "${case}: the menu opens at the pointer on monitor ${name}"

    xp move "${px}" "${py}"
    xp key Escape
    expect_exit "${case}: Esc" 0
  done
done
