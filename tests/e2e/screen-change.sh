#!/usr/bin/env bash
# The screen takes another resolution while the program runs, without and with a window
# manager: the test window keeps covering every pixel in its colour and clicks still step it;
# the About dialog, open or not, is moved the least it takes to lie wholly on a screen that
# shrank beneath it, and otherwise comes back where the user left it.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

# covers_screen WHAT R G B: the test window has the screen's size and the screen its colour.
covers_screen() {
  local what=$1 info
  shift
  xp wait-screen "$@" 5000 >/dev/null ||
    die "${what}: the ${SCREEN_WIDTH}x${SCREEN_HEIGHT} screen is not wholly $*"
  info=$(xp window-info "$(xp find-window "Kelvador Prismova")")
  [ "$(window_field "${info}" client)" = "0 0 ${SCREEN_WIDTH} ${SCREEN_HEIGHT}" ] ||
    die "${what}: the test window does not match the screen: ${info}"
  log "${what}: the whole ${SCREEN_WIDTH}x${SCREEN_HEIGHT} screen is $*"
}

dialog_frame() { window_field "$(xp window-info "$(xp find-window About)")" frame; }
dialog_at() { [ "$(dialog_frame)" = "$*" ]; }

# move_dialog_to_corner WHAT: as a user would move it, its frame 20 px off the bottom right
# corner. The client window is moved; a window manager keeps the frame around it.
move_dialog_to_corner() {
  local window info fx fy fw fh cx cy
  window=$(xp find-window About)
  info=$(xp window-info "${window}")
  read -r fx fy fw fh <<<"$(window_field "${info}" frame)"
  read -r cx cy _ <<<"$(window_field "${info}" client)"
  local x=$((SCREEN_WIDTH - fw - 20)) y=$((SCREEN_HEIGHT - fh - 20))
  xdotool windowmove "${window}" $((x + cx - fx)) $((y + cy - fy))
  wait_until 5 dialog_at "${x}" "${y}" "${fw}" "${fh}" ||
    die "$1: the About dialog's frame did not move to ${x},${y}: $(dialog_frame)"
}

# open_dialog WHAT: F1 over the test window, then the dialog with the focus.
open_dialog() {
  xp move 20 20
  xp key F1
  xp wait-window About 5000 >/dev/null || die "$1: F1 did not bring the About dialog"
  wait_until 5 focus_is About || die "$1: the About dialog does not have the focus"
}

close_dialog() {
  xp key Return
  wait_until 5 no_window About || die "$1: Enter did not close the About dialog"
  xp move 20 20
}

frame_inside() {
  local x y w h
  read -r x y w h <<<"$(dialog_frame)"
  ((x >= 0 && y >= 0 && x + w <= SCREEN_WIDTH && y + h <= SCREEN_HEIGHT))
}

# dialog_inside WHAT: the dialog's frame lies wholly on the screen, at once or soon.
dialog_inside() {
  wait_until 5 frame_inside ||
    die "$1: the About dialog's frame $(dialog_frame) is not wholly on the" \
      "${SCREEN_WIDTH}x${SCREEN_HEIGHT} screen"
  log "$1: the About dialog's frame $(dialog_frame) is on the screen"
}

# The largest size comes first: Xvfb cannot grow beyond the size it started with.
SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
start_x --no-window-manager
for wm in none openbox; do
  if [ "${wm}" = openbox ]; then start_wm; fi
  set_screen_size 1280 800
  xp move 20 20
  # A slow start may show the dialog before the test window had the focus: the start-up dialog
  # is closed first.
  start_prismova
  close_startup_dialog "${wm}: "
  covers_screen "${wm}, 1280x800 at start" 0 0 255
  xp click 20 20
  covers_screen "${wm}, 1280x800 after a click" 255 0 0

  set_screen_size 1920 1080
  covers_screen "${wm}, grown to 1920x1080" 255 0 0
  screenshot "screen-change-${wm}-grown.png"
  # Where the screen was not before.
  xp click 1800 1000
  covers_screen "${wm}, a click on the new part of the screen" 255 255 0
  xp move 20 20

  set_screen_size 1024 768
  covers_screen "${wm}, shrunk to 1024x768" 255 255 0
  xp click 1000 700
  covers_screen "${wm}, a click on the shrunk screen" 0 128 0
  xp move 20 20

  # The dialog as the user moved it, near the bottom right of a large screen, which then shrinks
  # beneath it while it is open.
  set_screen_size 1920 1080
  covers_screen "${wm}, grown again" 0 128 0
  open_dialog "${wm}"
  move_dialog_to_corner "${wm}"
  moved=$(dialog_frame)
  close_dialog "${wm}"
  open_dialog "${wm}"
  [ "$(dialog_frame)" = "${moved}" ] ||
    die "${wm}: the About dialog came back at $(dialog_frame), not where it was moved (${moved})"
  log "${wm}: the About dialog came back where it was moved, ${moved}"
  set_screen_size 1280 800
  dialog_inside "${wm}, shrunk with the dialog open"
  read -r x y w h <<<"$(dialog_frame)"
  ((x + w == SCREEN_WIDTH && y + h == SCREEN_HEIGHT)) ||
    die "${wm}: the About dialog moved more than it had to, to ${w}x${h}+${x}+${y}"
  screenshot "screen-change-${wm}-shrunk-dialog.png"
  close_dialog "${wm}"
  covers_screen "${wm}, the dialog closed on the shrunk screen" 0 128 0

  # Moved near the bottom right again, closed, and the screen shrinks before it comes back.
  set_screen_size 1920 1080
  open_dialog "${wm}"
  move_dialog_to_corner "${wm}"
  close_dialog "${wm}"
  set_screen_size 1024 768
  open_dialog "${wm}"
  dialog_inside "${wm}, shown again on a screen that shrank while it was closed"
  read -r x y w h <<<"$(dialog_frame)"
  ((x + w == SCREEN_WIDTH && y + h == SCREEN_HEIGHT)) ||
    die "${wm}: the About dialog came back further than it had to, at ${w}x${h}+${x}+${y}"
  close_dialog "${wm}"

  xp key Escape
  expect_exit "${wm}: Esc" 0
  if [ "${wm}" = openbox ]; then stop_wm; fi
  set_screen_size 1920 1080
done
