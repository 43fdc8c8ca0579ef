#!/usr/bin/env bash
# The menu from the keyboard, through real X keys: the Menu key and Shift+F10 each open the
# context menu once, at the test window's top-left corner (there is no pointer position to open
# at), and the menu then takes the keys: Esc closes it, its access letter N steps the colour.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

# menu_at_corner WHAT: a menu is open, at the test window's corner, give or take the few pixels
# a style keeps a menu off the screen's edge.
menu_at_corner() {
  wait_until 5 xp popup || die "$1 opened no menu"
  local mx my
  read -r _ mx my _ <<<"$(xp popup)"
  ((mx >= 0 && mx <= 4 && my >= 0 && my <= 4)) ||
    die "$1 opened the menu at ${mx},${my}, not at the test window's corner 0,0"
  log "$1: the menu opened at ${mx},${my}"
}

start_x
start_prismova_blue
close_startup_dialog
wait_until 5 focus_is "Kelvador Prismova" || die "the test window did not get the focus back"
# The pointer stands far from the corner: a menu opened at the pointer would show it.
xp move 700 500

# KEYS THEN R G B: the keys that ask for the menu, the key then given to it, the screen after.
colour=(0 0 255)
for row in "Menu Escape 0 0 255" "shift+F10 Escape 0 0 255" "Menu n 255 0 0" "shift+F10 n 255 255 0"; do
  read -r keys then r g b <<<"${row}"
  xdotool key --clearmodifiers "${keys}"
  menu_at_corner "${keys}"
  [ "${keys}" = Menu ] || screenshot keyboard-menu.png
  xp key "${then}"
  wait_until 5 no_popup || die "${then} did not close the menu that ${keys} opened"
  xp wait-screen "${r}" "${g}" "${b}" 5000 >/dev/null ||
    die "${then} in the menu that ${keys} opened did not leave the screen ${r} ${g} ${b}" \
      "(it was ${colour[*]})"
  running "${PRISMOVA_PID}" || die "${then} in the menu that ${keys} opened ended the program"
  colour=("${r}" "${g}" "${b}")
done
# F10 alone is no menu request; the screen and the program stay as they were.
xp key F10
nothing_happens_for 0.5
no_popup || die "F10 without Shift opened the menu"
xp screen-is 255 255 0 || die "F10 without Shift changed the colour"

xp key Escape
expect_exit "Esc" 0
