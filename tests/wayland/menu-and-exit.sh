#!/usr/bin/env bash
# The context menu and the keys that end the program, on a Wayland compositor: a right click
# opens the menu at the pointer, its entries act ("Next (F8)" gives the next colour, "Exit (F9)"
# ends the program), and Esc and F9 end the program with status 0.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

# open_menu X Y: right click there; sets MENU_X to the middle of the menu and ENTRY_Y to its
# entries' rows, found on the screen.
open_menu() {
  click "$1" "$2" 3
  wait_until 10 test_fails output_is HEADLESS-1 "${COLOUR[@]}" || die "a right click at $1,$2 opened no menu"
  settle HEADLESS-1 # the menu's first frame may still be on its way
  output_is HEADLESS-1 "${COLOUR[@]}" && die "the menu closed by itself"
  local mx my mw mh
  read -r mx my mw mh <<<"$(python3 "${WL_TOOLS}/ppm.py" box "${WL_WORK}/shot.ppm" "${COLOUR[@]}")"
  log "menu at ${mx},${my}, ${mw}x${mh}"
  ((mx - $1 <= 2 && $1 - mx <= 2 && my - $2 <= 2 && $2 - my <= 2)) ||
    die "the menu opened at ${mx},${my}, not at the pointer $1,$2"
  MENU_X=$((mx + mw / 2))
  mapfile -t ENTRY_Y < <(python3 "${WL_TOOLS}/ppm.py" ink-rows "${WL_WORK}/shot.ppm" "${mx}" "${my}" "${mw}" "${mh}")
  [ "${#ENTRY_Y[@]}" -eq 3 ] || die "the menu shows ${#ENTRY_Y[@]} lines of text, not 3"
}

# start_without_dialog: the program started, its start-up dialog closed by click.
start_without_dialog() {
  start_prismova_blue
  wait_until 10 window About || die "the About dialog did not appear"
  close_about_by_click
  COLOUR=(0 0 255)
  wait_until 10 output_is HEADLESS-1 "${COLOUR[@]}" || die "closing the dialog did not leave the output blue: ${LAST_DIFF}"
}

start_sway 1
start_without_dialog
open_menu 300 200
screenshot wayland-context-menu
click "${MENU_X}" "${ENTRY_Y[1]}"
COLOUR=(255 0 0)
wait_until 10 output_is HEADLESS-1 "${COLOUR[@]}" || die "a click on \"Next (F8)\" did not give red: ${LAST_DIFF}"
log "\"Next (F8)\": the whole output is red, the menu closed"
open_menu 500 300
click "${MENU_X}" "${ENTRY_Y[1]}"
COLOUR=(255 255 0)
wait_until 10 output_is HEADLESS-1 "${COLOUR[@]}" || die "a click on \"Next (F8)\" did not give yellow: ${LAST_DIFF}"
no_gl_stack "after the menu"
key Escape
expect_exit "Esc" 0

start_without_dialog
key F9
expect_exit "F9" 0

start_without_dialog
open_menu 640 400
click "${MENU_X}" "${ENTRY_Y[2]}"
expect_exit "the menu's \"Exit (F9)\"" 0
