#!/usr/bin/env bash
# desktop-journey.sh DESKTOP: the program on a Wayland desktop (sway, gnome, kwin, weston), in
# one session as a user would go, on the output the desktop gives a new window (the one with the
# pointer, or the focus). The test window's first frame is already blue and covers that output
# exactly, full screen, from buffers of a few pixels; the About dialog opens about a second later
# over it, visible, with the keyboard, placed as the desktop places a dialog. Enter closes it and
# F8 steps the colour; F1 brings it back a second later, again with the keyboard, and Space, keypad
# Enter, a click on its Close button and, where the desktop draws no title bars, the close button
# of the program's own title bar each close it. Clicks step through the whole cycle and nothing
# changes by itself; a right click opens the menu at the pointer, whose "Next (F8)" steps the
# colour, and Esc closes it. The error report that F2 brings up in this build (the program with a
# test fault) takes the keyboard or its own close button. The other output keeps its background,
# the program never loads the GL driver stack nor an image format plugin, and Esc ends it with
# status 0 (F9 and the menu's "Exit (F9)" are exit-keys.sh's, on sway). A check that fails is
# reported and the journey goes on past it where it can, so one run tells every fault.
set -euo pipefail
WL_DESKTOP=${1:?desktop-journey.sh DESKTOP}
WL_NAME=desktop-${WL_DESKTOP}
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"
: "${PRISMOVA_WITH_FAULT:?}"
install -m 0755 "${PRISMOVA_WITH_FAULT}" "${WL_WORK}/bin/prismova"
OUTPUT=${DESKTOP_OUTPUT}

# shown_after WHEN MIN MAX COLUMN: the dialog's latest showing, in ms since the program began
# talking to the compositor (column 1) or since the last key press (column 2), as the program's
# own protocol log times them, lies between MIN and MAX.
shown_after() {
  local delay
  delay=$(protocol shown About | tail -n 1 | cut -d ' ' -f "$4")
  log "$1: the About dialog was made ${delay} ms later"
  if ! [[ ${delay} =~ ^[0-9]+$ ]] || ((delay < $2 || delay > $3)); then
    later "$1: the About dialog came ${delay} ms later, not within $2..$3 ms"
  fi
}

# other_output_kept WHEN: the output the program was not given keeps its background (below the
# bars a desktop draws there).
other_output_kept() {
  [ -n "${DESKTOP_OTHER_OUTPUT}" ] || return 0
  # shellcheck disable=SC2086 # the spared area is four numbers or none
  output_is "${DESKTOP_OTHER_OUTPUT}" "${DESKTOP_BACKGROUND[@]}" ${DESKTOP_OTHER_SPARED:-} ||
    later "$1: ${DESKTOP_OTHER_OUTPUT} lost its background: ${LAST_DIFF}"
}

# dialog_placed WHEN: the About dialog is where the desktop places a dialog over the test window
# that covers the output (MX MY MW MH).
dialog_placed() {
  local x y w h off_x off_y
  read -r x y w h <<<"$(window About frame)"
  off_x=$((2 * (x - mx) + w - mw)) off_y=$((2 * (y - my) + h - mh))
  case ${DESKTOP_DIALOG_PLACEMENT} in
    centred)
      ((${off_x#-} <= 2 && ${off_y#-} <= 2)) ||
        later "$1: the About dialog's frame ${x} ${y} ${w} ${h} is not centred on ${OUTPUT}"
      ;;
    attached)
      # GNOME attaches a modal dialog to its parent: centred across it, in its upper part.
      [ "$(window About type)" = 4 ] ||
        later "$1: GNOME does not know the About dialog as a modal dialog (type $(window About type))"
      ((${off_x#-} <= 2)) || later "$1: the About dialog's frame ${x} ${y} ${w} ${h} is not centred across ${OUTPUT}"
      ((y >= my && y + h <= my + mh)) || later "$1: the About dialog is not within ${OUTPUT}: ${x} ${y} ${w} ${h}"
      ;;
    above)
      above About "${TEST_WINDOW}" || later "$1: the About dialog is stacked under the full-screen test window"
      ;;
    free) ;;
    *) die "the adapter names no known placement: ${DESKTOP_DIALOG_PLACEMENT}" ;;
  esac
}

# full_screen: the desktop has the test window full screen; where it does not tell (weston's
# scene keeps a full-screen window in the layer of ordinary ones at times), the window covers the
# output exactly.
full_screen() {
  local state
  state=$(window "${TEST_WINDOW}" fullscreen)
  if [ -n "${state}" ]; then
    [ "${state}" = 1 ]
  else
    [ "$(window "${TEST_WINDOW}" frame)" = "${mx} ${my} ${mw} ${mh}" ]
  fi
}

# report_up: the topmost window captioned like the test window is smaller than the output: the
# error report.
report_up() {
  local w h
  read -r _ _ w h <<<"$(window "${TEST_WINDOW}" frame)"
  ((w < mw && h < mh))
}

# dialog_up WHEN: the About dialog is open, a Wayland window, placed, visible and with the keyboard.
dialog_up() {
  wait_until 10 window About || die "$1: the About dialog did not appear"
  log "$1: the About dialog: $(window About | tr '\n' ' ')"
  local shell
  shell=$(window About shell)
  [ -z "${shell}" ] || [ "${shell}" = xdg_shell ] || later "$1: the About dialog is not a Wayland window: ${shell}"
  if [ "${DESKTOP_DIALOG_TAKES_KEYBOARD}" = 1 ]; then
    wait_until 10 focus_is About || later "$1: the About dialog did not get the keyboard: $(focused_window) has it"
  else
    # The keys that the test window gets reach the dialog, which the keys that close it show.
    focus_is "${TEST_WINDOW}" || later "$1: ${DESKTOP_VERSION:-the desktop} gave the keyboard to $(focused_window), not to the test window as it does to any full-screen window's dialog"
  fi
  dialog_placed "$1"
  dialog_visible "$1"
}

# keyboard_back WHEN: the test window gets the keyboard back once the dialog has closed. Where the
# desktop hands it back late (weston 10 while the closed dialog fades out, about 1 s: keys pressed
# then reach no window, a limit of weston's, not the program's), how late is logged.
keyboard_back() {
  wait_until 10 focus_is "${TEST_WINDOW}" || later "$1: the test window did not get the keyboard back: $(focused_window) has it"
  [ "${DESKTOP_KEYBOARD_BACK_LATE}" = 1 ] || return 0
  local went came
  went=$(protocol keyboard | awk '$2 == "-" { t = $1 } END { print t }')
  came=$(protocol keyboard | tail -n 1 | cut -d ' ' -f 1)
  log "$1: the keyboard came back to the test window $((came - went)) ms after the dialog closed"
  # Within a frame (17 ms at 60 Hz) it is the desktop passing the keyboard on at once (the two
  # events may fall in two milliseconds of the log), beyond it the desktop held it back.
  ((came - went <= 17)) ||
    log "KNOWN COMPOSITOR LIMIT (${DESKTOP_VERSION}): a key pressed in those $((came - went)) ms" \
      "reaches no window, so the next key is pressed only once the keyboard is back"
}

# close_dialog_with KEY WHEN: the key closes the dialog; if it does not, a click on Close does.
close_dialog_with() {
  key "$1"
  if wait_until 5 no_window About; then
    log "$2: $1 closed the About dialog"
  else
    later "$2: $1 did not close the About dialog"
    close_about_by_click
  fi
  keyboard_back "$2"
  colour_is "${OUTPUT}" "$2: closing the dialog"
}

# f1_brings_dialog WHEN: F1 brings the About dialog back about a second later, up as at start.
f1_brings_dialog() {
  key F1
  dialog_up "$1"
  shown_after "$1" 800 3000 2
}

start_desktop
read -r mx my mw mh <<<"$(monitor_rect "${OUTPUT}")"
wait_until 10 output_is "${OUTPUT}" "${DESKTOP_BACKGROUND[@]}" || die "${OUTPUT} does not show its background: ${LAST_DIFF}"
started=$(now_ms)
start_prismova --protocol-log

first_frame "${OUTPUT}" "${started}"
wait_until 30 full_screen || die "the test window did not go full screen: $(window "${TEST_WINDOW}" | tr '\n' ' ')"
log "the test window: $(window "${TEST_WINDOW}" | tr '\n' ' ')"
shell=$(window "${TEST_WINDOW}" shell)
[ -z "${shell}" ] || [ "${shell}" = xdg_shell ] || die "the program is not a Wayland client: its shell is ${shell}"
[ "$(window "${TEST_WINDOW}" output)" = "${OUTPUT}" ] ||
  later "the test window went full screen on $(window "${TEST_WINDOW}" output), not on ${OUTPUT}"
[ "$(window "${TEST_WINDOW}" frame)" = "${mx} ${my} ${mw} ${mh}" ] ||
  later "the test window's frame is $(window "${TEST_WINDOW}" frame), not ${OUTPUT}'s ${mx} ${my} ${mw} ${mh}"
wait_until 10 focus_in_front || later "the program's window in front did not get the keyboard: $(focused_window) has it"
# The first frame the window ever showed was already the output's size, from a buffer that does
# not grow with the screen; the program named no output for full screen, once: the desktop chose.
first=$(protocol first-buffer "${TEST_WINDOW}") || die "the protocol log shows no buffer of the test window"
log "first frame of the test window: ${first}; full screen asked for on: $(protocol fullscreen | tr '\n' ',')"
[ "${first}" = "${mw} ${mh}" ] || later "the first frame was ${first}, not the output's ${mw} ${mh}"
# (A dialog's request withdrawn at once, where the desktop would otherwise open it on another
# output, is the program's too, and no full screen: only the test window's count here.)
[ "$(protocol fullscreen | grep -F "${TEST_WINDOW} ")" = "${TEST_WINDOW} any" ] ||
  later "the test window asked for full screen otherwise than once, on the output the desktop chose: $(protocol fullscreen)"
small_buffers "the first frame"
# Every frame covered the output; the full-screen configure was answered by the next commit; and
# where the desktop makes the window full screen before its first frame, that frame came only
# after it: the window never showed as an ordinary window on the way.
frames=$(protocol full-screen-frames "${TEST_WINDOW}" "${mw}" "${mh}") || later "the test window's frames: ${frames}"
log "the test window's frames: ${frames}"
[ "${DESKTOP_FULL_SCREEN_BEFORE_FIRST_FRAME}" = 0 ] || [[ ${frames} == *", after the configure"* ]] ||
  later "the first frame went out before the configure that made the window full screen: ${frames}"
wait_until 10 output_shows "${OUTPUT}" 0 0 255 || later "${OUTPUT} is not wholly blue: ${LAST_DIFF}"
other_output_kept "at start"
no_gl_stack "after the first frame"

dialog_up "at start"
# The countdown starts as the test window is made, a little after the program connects.
shown_after "at start" 800 3000 1
dialog_face "at start"
screenshot "wayland-${WL_NAME}-about-dialog"
if [ "${DESKTOP_KEYBOARD_BACK_LATE}" = 1 ]; then
  close_dialog_with Return "Enter at start"
  key F8
else
  # F8 right after the Enter that closes the dialog, with nothing between.
  keys Return F8
  wait_until 10 no_window About || die "Enter did not close the About dialog"
  keyboard_back "Enter at start"
fi
steps_to_next "${OUTPUT}" "F8 after the dialog closed"

f1_brings_dialog "after F1"
screenshot "wayland-${WL_NAME}-about-dialog-f1"
close_dialog_with space "Space after F1"
f1_brings_dialog "after a second F1"
close_dialog_with KP_Enter "keypad Enter after a second F1"
f1_brings_dialog "before a click on Close"
close_about_by_click
keyboard_back "after a click on Close"
colour_is "${OUTPUT}" "a click on Close"
if [ "${DESKTOP_DRAWS_TITLE_BARS}" = 0 ]; then
  f1_brings_dialog "before its title bar's close button"
  close_by_own_title_bar "${WL_DESKTOP}"
  keyboard_back "after the title bar's close button"
  colour_is "${OUTPUT}" "the title bar's close button"
fi

# Clicks step through the whole cycle, back to the colour they started from.
clicks_step_colours "${OUTPUT}" "${#COLOURS[@]}"
screenshot "wayland-${WL_NAME}-colour-cycle"
nothing_happens_for 2
no_window About || later "the About dialog came back by itself"
output_is "${OUTPUT}" "${COLOUR[@]}" || later "the output changed by itself: ${LAST_DIFF}"
small_buffers "over the cycle"

open_menu "${OUTPUT}" 300 200 "wayland-${WL_NAME}-menu"
click "${MENU_X}" "${ENTRY_Y[1]}"
steps_to_next "${OUTPUT}" "the menu's \"Next (F8)\""
open_menu "${OUTPUT}" 500 300 ""
click "${MENU_X}" "${ENTRY_Y[1]}"
steps_to_next "${OUTPUT}" "the menu's \"Next (F8)\" a second time"
open_menu "${OUTPUT}" 700 250 ""
key Escape
colour_is "${OUTPUT}" "Esc on the menu"
running "${PRISMOVA_PID}" || die "Esc on the menu ended the program"
# Its icons and the menu's images are read as PNG, without a plugin of every image format (the
# error report's icon, below, comes from the icon theme by Qt's own means).
no_image_plugins "after the menu showed its images"

# The error report (this build throws on F2) is captioned like the test window, and while it is
# up it is the topmost window of that caption, above the test window.
key F2
wait_until 10 test_fails output_is "${OUTPUT}" "${COLOUR[@]}" || die "F2 brought up no error report"
wait_until 10 report_up || die "F2 brought up no error report: the topmost window is $(window "${TEST_WINDOW}" frame)"
read -r rx ry rw rh <<<"$(window "${TEST_WINDOW}" frame)"
log "the error report: ${rx} ${ry} ${rw} ${rh}"
take_shot "${OUTPUT}"
inside=$(python3 "${WL_TOOLS}/ppm.py" count "${WL_WORK}/shot.ppm" "${COLOUR[@]}" $((rx - mx)) $((ry - my)) "${rw}" "${rh}")
((inside * 10 < rw * rh)) || later "the error report is not visible: ${inside} of its pixels show the test window's colour"
screenshot "wayland-${WL_NAME}-error-report"
if [ "${DESKTOP_DRAWS_TITLE_BARS}" = 0 ]; then
  wait_until 5 own_title_bar_of "${OUTPUT}" "${rx}" "${ry}" "${rw}" "${rh}" || die "the error report has no title bar of the program's own"
  click $((rx + rw - 4 - (OWN_TITLE_BAR - 8) / 2)) $((ry + OWN_TITLE_BAR / 2))
  what="a click on the error report's own close button"
else
  key Return
  what="Enter on the error report"
fi
wait_until 5 value_is "${mx} ${my} ${mw} ${mh}" window "${TEST_WINDOW}" frame || die "${what} left it open"
keyboard_back "after the error report"
key F8
steps_to_next "${OUTPUT}" "F8 after the error report"

other_output_kept "at the end"
# Its own title bars spare the program the GL driver stack that Qt's would load.
no_gl_stack "at the end"
key Escape
expect_exit "Esc" 0
