#!/usr/bin/env bash
# The monitor the test window covers is unplugged, without and with a window manager: the window
# then covers one that remains, in the colour it had, and clicks still step it there; an About
# dialog open on the monitor that went comes onto the one that remains. A monitor plugged in
# again leaves the window where it is.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

# covers_area WHAT R G B X Y W H: all of that rectangle has that colour, at once or soon.
covers_area() {
  local what=$1
  shift
  wait_area 5 "$@" || die "${what}: $6x$7+$4+$5 is not wholly $1 $2 $3"
}

# covers WHAT R G B X Y W H: the test window is that rectangle, all of it in that colour.
covers() {
  local what=$1 info
  covers_area "$@"
  shift
  info=$(xp window-info "$(xp find-window "Kelvador Prismova")")
  [ "$(window_field "${info}" client)" = "$4 $5 $6 $7" ] ||
    die "${what}: the test window is not at $6x$7+$4+$5: ${info}"
  log "${what}: the test window covers $6x$7+$4+$5 in $1 $2 $3"
}

plug_in_both() {
  set_screen_size 3200 1080
  add_monitor A 1920 1080 0 0 screen
  add_monitor B 1280 1024 1920 0
  monitors_are 2 || die "the two monitors did not come up: $(xr --listactivemonitors)"
}

# Unplugging takes two steps, as with a real monitor: the monitor goes, then the screen shrinks.
unplug_b() {
  remove_monitor B
  monitors_are 1 || die "monitor B is still listed: $(xr --listactivemonitors)"
}

# window_on_a NAME: the window's frame lies wholly on A.
window_on_a() {
  local x y w h
  read -r x y w h <<<"$(window_field "$(xp window-info "$(xp find-window "$1")")" frame)"
  ((x >= 0 && y >= 0 && x + w <= 1920 && y + h <= 1080))
}

# start_on_b WHAT: the program on B with its start-up dialog open, the pointer resting on B.
start_on_b() {
  xp move 2000 100
  start_prismova
  xp wait-window About 5000 >/dev/null || die "$1: the About dialog did not appear"
  wait_until 5 focus_is About || die "$1: the About dialog does not have the focus"
}

SCREEN_WIDTH=3200
SCREEN_HEIGHT=1080
start_x --no-window-manager
read -ra root_colour <<<"$(xp pixel 0 0)"
for wm in none openbox; do
  if [ "${wm}" = openbox ]; then start_wm; fi
  plug_in_both
  start_on_b "${wm}"
  xp key Return
  wait_until 5 no_window About || die "${wm}: Enter did not close the About dialog"
  xp click 2000 100
  covers "${wm}, on B" 255 0 0 1920 0 1280 1024
  area_is "${root_colour[@]}" 0 0 1920 1080 || die "${wm}: the test window on B spills onto A"

  unplug_b
  covers "${wm}, B unplugged" 255 0 0 0 0 1920 1080
  set_screen_size 1920 1080
  xp wait-screen 255 0 0 5000 >/dev/null || die "${wm}: the shrunk screen is not wholly red"
  covers "${wm}, the screen shrunk to A" 255 0 0 0 0 1920 1080
  screenshot "monitor-unplugged-${wm}.png"
  xp click 1000 500
  covers "${wm}, a click on A" 255 255 0 0 0 1920 1080

  # Plugged in again: the window stays on A, which never went.
  set_screen_size 3200 1080
  add_monitor B 1280 1024 1920 0
  monitors_are 2 || die "${wm}: B did not come back: $(xr --listactivemonitors)"
  # A key sent after the change: once its colour shows, the program has dealt with the change.
  xp move 1000 500
  xp key F8
  covers "${wm}, B plugged in again, then F8" 0 128 0 0 0 1920 1080
  area_is "${root_colour[@]}" 1920 0 1280 1080 || die "${wm}: the test window spills onto B"
  xp key Escape
  expect_exit "${wm}: Esc" 0

  # B goes while the dialog is open on it.
  start_on_b "${wm}, the dialog open"
  unplug_b
  set_screen_size 1920 1080
  wait_until 5 window_on_a About ||
    die "${wm}: the About dialog is not wholly on A: $(xp window-info "$(xp find-window About)")"
  read -r fx fy fw fh <<<"$(window_field "$(xp window-info "$(xp find-window About)")" frame)"
  log "${wm}: the About dialog came onto A: frame ${fw}x${fh}+${fx}+${fy}"
  # Around the dialog, A is blue to its edges: left, right, above and below it.
  for strip in "0 0 ${fx} 1080" "$((fx + fw)) 0 $((1920 - fx - fw)) 1080" \
    "${fx} 0 ${fw} ${fy}" "${fx} $((fy + fh)) ${fw} $((1080 - fy - fh))"; do
    read -r sx sy sw sh <<<"${strip}"
    ((sw > 0 && sh > 0)) || continue
    covers_area "${wm}, B unplugged with the dialog open" 0 0 255 "${sx}" "${sy}" "${sw}" "${sh}"
  done
  info=$(xp window-info "$(xp find-window "Kelvador Prismova")")
  [ "$(window_field "${info}" client)" = "0 0 1920 1080" ] ||
    die "${wm}: with the dialog open, the test window did not move onto A: ${info}"
  screenshot "monitor-unplugged-${wm}-dialog.png"
  wait_until 5 focus_is About || die "${wm}: the About dialog lost the focus"
  read -r close_x close_y <<<"$(dialog_point 243 282)"
  xp click "${close_x}" "${close_y}"
  wait_until 5 no_window About || die "${wm}: a click on Close left the dialog open"
  xp move 1000 100
  xp key Escape
  expect_exit "${wm}: Esc after the dialog" 0

  remove_monitor A
  if [ "${wm}" = openbox ]; then stop_wm; fi
done
