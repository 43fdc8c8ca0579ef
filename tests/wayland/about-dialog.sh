#!/usr/bin/env bash
# The About dialog on a Wayland compositor: it opens about a second after start with the
# keyboard, so Enter closes it with no click; then F8 steps the colour, and F1 brings the
# dialog back a second later, again with the keyboard, and Space closes it; after one more F1,
# keypad Enter does. A check that fails is reported and the journey goes on past it as a person
# would (a click on Close), so one run tells every fault.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

# keyboard_holder WHEN: logs which window the compositor gives the keyboard. sway gives none to
# a dialog over a full-screen window; the keys that then reach the test window must act on the
# dialog all the same, which close_with checks.
keyboard_holder() {
  log "$1: sway gives the keyboard to \"$(state get_tree focused)\""
}

# close_with KEY WHEN: the key closes the dialog; if it does not, a click on Close does.
close_with() {
  key "$1"
  if wait_until 5 no_window About; then
    log "$2: $1 closed the About dialog"
  else
    later "$2: $1 did not close the About dialog"
    close_about_by_click
  fi
}

# shown_after WHEN MIN MAX COLUMN: the dialog's latest showing, in ms since the program began
# talking to the compositor (column 1) or since the last key press (column 2), as the program's
# own protocol log times them, lies between MIN and MAX.
shown_after() {
  local delay
  delay=$(protocol shown About | tail -n 1 | cut -d ' ' -f "$4")
  log "$1: the About dialog was made ${delay} ms later"
  if ! [[ ${delay} =~ ^[0-9]+$ ]] || ((delay < $2 || delay > $3)); then
    die "$1: the About dialog came ${delay} ms later, not within $2..$3 ms"
  fi
}

start_sway 1
started=$(now_ms)
start_prismova --protocol-log
wait_until 30 window "Kelvador Prismova" || die "no window titled \"Kelvador Prismova\" appeared"
mapped=$(now_ms)
wait_until 10 window About || die "the About dialog did not appear"
log "seen from outside: test window $((mapped - started)) ms after start, About dialog" \
  "$(($(now_ms) - mapped)) ms after it"
# The countdown starts as the test window is made, a little after the program connects.
shown_after "start" 800 3000 1
[ "$(window About shell)" = xdg_shell ] || die "the About dialog is not a Wayland window"
wait_until 10 output_shows HEADLESS-1 0 0 255 || die "the output is not blue round the About dialog: ${LAST_DIFF}"
screenshot wayland-about-dialog
# The dialog's face as its design draws it: the maker's name in blue, "Program By..." in red,
# "How To Use." in maroon, each where the design puts it.
for ink in "0 0 255 84 47 189 19 the maker's name" "255 0 0 24 16 75 13 \"Program By...\"" \
  "128 0 0 202 154 68 13 \"How To Use.\""; do
  read -r r g b x y w h what <<<"${ink}"
  inked=$(dialog_count "${r}" "${g}" "${b}" "${x}" "${y}" "${w}" "${h}")
  ((inked > 0)) || die "the About dialog shows no ${what} in (${r},${g},${b}) where its design puts it"
done
keyboard_holder "at start"
close_with Return "at start"
wait_until 10 focus_is "Kelvador Prismova" || die "the test window did not get the focus back"
wait_until 10 output_is HEADLESS-1 0 0 255 || die "closing the dialog did not leave the output blue: ${LAST_DIFF}"

key F8
wait_until 10 output_is HEADLESS-1 255 0 0 || die "F8 did not give red: ${LAST_DIFF}"
log "F8: the whole output is red"

key F1
wait_until 10 window About || die "F1 did not bring the About dialog back"
shown_after "F1" 800 3000 2
screenshot wayland-about-dialog-f1
keyboard_holder "after F1"
close_with space "after F1"
wait_until 10 focus_is "Kelvador Prismova" || die "the test window did not get the focus back"
wait_until 10 output_is HEADLESS-1 255 0 0 || die "the dialog changed the colour: ${LAST_DIFF}"

# Keypad Enter closes it as Enter does.
key F1
wait_until 10 window About || die "F1 did not bring the About dialog back a second time"
close_with KP_Enter "after a second F1"
wait_until 10 focus_is "Kelvador Prismova" || die "the test window did not get the focus back"
wait_until 10 output_is HEADLESS-1 255 0 0 || die "the dialog changed the colour: ${LAST_DIFF}"

key Escape
expect_exit "Esc" 0
