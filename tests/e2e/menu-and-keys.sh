#!/usr/bin/env bash
# The context menu and the keys, through real X input: the menu opens at the pointer, its
# entries act by click and by access letter, F8 steps, F1 and the menu's About entry call the
# dialog back, whose Close button takes Enter and Space but not Esc; Esc, F9 and Exit end it.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

menu_rows() {
  mapfile -t ENTRY_Y < <(xp ink-rows "${MENU}")
  [ "${#ENTRY_Y[@]}" -eq 3 ]
}

# open_menu X Y: right click there; sets MENU to the popup's id and ENTRY_Y to its entries' rows.
open_menu() {
  xp click "$1" "$2" 3
  wait_until 5 xp popup || die "a right click at $1,$2 opened no menu"
  local mx my mw
  read -r MENU mx my mw _ <<<"$(xp popup)"
  [ "${mx},${my}" = "$1,$2" ] || die "the menu opened at ${mx},${my}, not at the pointer $1,$2"
  MENU_X=$((mx + mw / 2))
  # On a busy machine the popup is mapped a moment before its entries are painted.
  wait_until 5 menu_rows || die "the menu shows ${#ENTRY_Y[@]} lines of text, not 3"
}

close_dialog_with() {
  wait_until 5 focus_is About || die "the About dialog does not have the focus"
  xp key "$1"
  wait_until 5 no_window About || die "$1 on the Close button left the dialog open"
  wait_until 5 focus_is "Kelvador Prismova" || die "the test window did not get the focus back"
}

start_x
start_prismova_blue
xp wait-window About 5000 >/dev/null || die "the About dialog did not appear"
wait_until 5 focus_is About || die "the About dialog does not have the focus"
xp key Escape
nothing_happens_for 0.5
xp find-window About >/dev/null || die "Esc closed the About dialog"
running "${PRISMOVA_PID}" || die "Esc in the About dialog ended the program"
close_dialog_with Return
xp screen-is 0 0 255 || die "closing the dialog changed the colour"

open_menu 300 200
screenshot context-menu.png
xp click "${MENU_X}" "${ENTRY_Y[1]}"
xp wait-screen 255 0 0 5000 >/dev/null || die "a click on \"Next (F8)\" did not give red"
wait_until 5 no_popup || die "the menu stayed open"
open_menu 500 300
xp key n
xp wait-screen 255 255 0 5000 >/dev/null || die "the access letter N did not give yellow"
wait_until 5 no_popup || die "the menu stayed open"
xp key F8
xp wait-screen 0 128 0 5000 >/dev/null || die "F8 did not give green"

# Ways to call the dialog back, and the key that closes it again.
for way in "F1 space" "menu Return"; do
  read -r request close_key <<<"${way}"
  asked=$(now_ms)
  if [ "${request}" = menu ]; then
    open_menu 640 400
    asked=$(now_ms)
    xp click "${MENU_X}" "${ENTRY_Y[0]}"
  else
    xp key "${request}"
  fi
  shown=$(xp wait-window About 5000) || die "${request} did not bring the About dialog back"
  delay=$((shown - asked))
  log "${request}: the About dialog appeared ${delay} ms later"
  ((delay >= 800 && delay <= 3000)) || die "${request}: the dialog came after ${delay} ms"
  close_dialog_with "${close_key}"
  xp screen-is 0 128 0 || die "the dialog changed the colour"
done
no_image_plugins "after the menu showed its images"

xp key Escape
expect_exit "Esc" 0

# F9 while the timer that brings the dialog runs: F1 arms it, and F9 follows at once, so the
# program has both keys before the timer can fire, however slow the machine.
start_prismova_blue
close_startup_dialog
wait_until 5 focus_is "Kelvador Prismova" || die "the test window did not get the focus back"
xdotool key --clearmodifiers F1 F9
expect_exit "F9" 0

start_prismova_blue
xp wait-window About 5000 >/dev/null || die "the About dialog did not appear"
close_dialog_with Return
open_menu 300 200
xp click "${MENU_X}" "${ENTRY_Y[2]}"
expect_exit "the menu's \"Exit (F9)\"" 0
