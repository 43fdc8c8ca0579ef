#!/usr/bin/env bash
# The program on weston (10 or 14, X11 backend, two outputs) with the pointer on the second
# output, in one session as a user would go: the test window goes full screen there, from the
# background straight to blue; the About dialog opens on that output above it, with the keyboard;
# Enter closes it and F8 steps the colour with no click once weston hands the keyboard back; F1
# brings the dialog back above the test window and Space closes it, and so does the close button
# of the program's own title bar; clicks step the colour, a right click opens the menu whose
# "Next (F8)" steps it; the error report that F2 brings up in this build closes by its own title
# bar too, and Esc ends the program with status 0. The first output keeps its background, and
# the program never loads the GL driver stack.
set -euo pipefail
WL_DESKTOP=weston
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"
# shellcheck source=SCRIPTDIR/weston.sh
source "$(dirname "$0")/weston.sh"

TEST_WINDOW="Kelvador Prismova"
: "${PRISMOVA_WITH_FAULT:?}"
install -m 0755 "${PRISMOVA_WITH_FAULT}" "${WL_WORK}/bin/prismova"
FULL_SCREEN_LAYER=0xb0000000 # where weston keeps a full-screen window that nothing covers

# dialog_over_test_window WHEN: the About dialog is on output 2, stacked above the test window,
# and shows its own face there rather than the test window's blue.
dialog_over_test_window() {
  wait_until 10 window About || die "$1: the About dialog did not appear"
  log "$1: weston's scene: About $(window About | tr '\n' ' '); test window $(window "${TEST_WINDOW}" | tr '\n' ' ')"
  [ "$(window About output)" = 2 ] || later "$1: the About dialog is on output $(window About output), not on the test window's"
  above About "${TEST_WINDOW}" || later "$1: the About dialog is stacked under the full-screen test window"
  local x y w h blue
  read -r x y w h <<<"$(dialog_frame_on 2)"
  if [ -n "${h:-}" ]; then
    wait_until 10 output_shows 2 "${COLOUR[@]}" || later "$1: output 2 is not $(IFS=,; echo "${COLOUR[*]}") round the dialog: ${LAST_DIFF}"
    take_shot 2
    blue=$(python3 "${WL_TOOLS}/ppm.py" count "${WL_WORK}/shot.ppm" "${COLOUR[@]}" "${x}" "${y}" "${w}" "${h}")
    ((blue * 10 < w * h)) || later "$1: the About dialog is not visible: ${blue} of its ${w}x${h} pixels show the test window's colour"
  fi
  wait_until 10 focus_is About || later "$1: the About dialog did not get the keyboard: $(keyboard_holder) has it"
}

# keyboard_back WHEN: the test window gets the keyboard back after the dialog closed; logs how
# long weston took (weston 10 gives the keyboard to no window while the closed dialog fades out,
# about 1 s: keys pressed then reach no window, a limit of weston's, not the program's; weston 14
# gives it back at once).
keyboard_back() {
  wait_until 10 focus_is "${TEST_WINDOW}" || die "$1: the test window did not get the keyboard back: $(keyboard_holder) has it"
  local went came
  went=$(protocol keyboard | awk '$2 == "-" { t = $1 } END { print t }')
  came=$(protocol keyboard | tail -n 1 | cut -d ' ' -f 1)
  log "$1: weston gave the keyboard back to the test window $((came - went)) ms after the dialog closed"
  # Within a frame (17 ms at 60 Hz) it is weston passing the keyboard on at once (the two events
  # may fall in two milliseconds of the log), beyond it weston held it back.
  ((came - went <= 17)) ||
    log "KNOWN COMPOSITOR LIMIT (${WESTON_VERSION}, close-animation=fade by default): a key pressed in" \
      "those $((came - went)) ms reaches no window, so F8 is pressed only once the keyboard is back"
}

start_weston 2
read -r mx my mw mh <<<"$(monitor_rect 2)"
started=$(now_ms)
start_prismova --protocol-log

# Every shot until the first blue one shows the bare background, or blue round the dialog.
background=$(IFS=,; echo "${BACKGROUND_1[*]}")
COLOUR=(0 0 255)
shots=0
while :; do
  take_shot 2 || die "no shot of output 2"
  shown=$(python3 "${WL_TOOLS}/ppm.py" which "${WL_WORK}/shot.ppm" 0,0,255 "${background}")
  [ "${shown}" = 0,0,255 ] && break
  if [ "${shown}" = mixed ]; then
    dialog=$(dialog_frame_on 2)
    # shellcheck disable=SC2046,SC2086 # the frame and the cursor's box are four numbers each
    if shot_is 0 0 255 ${dialog} $(cursor_box 2); then
      [ -z "${dialog}" ] || log "the first shot past the background is blue round where the About dialog is"
      break
    fi
    # shellcheck disable=SC2046 # the cursor's box is four numbers
    if ! shot_is "${BACKGROUND_1[@]}" $(cursor_box 2); then
      cp "${WL_WORK}/shot.ppm" "${PRISMOVA_ARTEFACTS}/wayland-weston-first-frame-between.ppm"
      die "a shot of output 2 between the background (${background}) and blue: ${LAST_DIFF}"
    fi
  fi
  shots=$((shots + 1))
  (($(now_ms) < started + 30000)) || die "output 2 did not turn blue"
done
log "output 2 is blue $(($(now_ms) - started)) ms after start, after ${shots} shots of the bare background"
log "the test window: $(window "${TEST_WINDOW}" | tr '\n' ' ')"
[ "$(window "${TEST_WINDOW}" output)" = 2 ] ||
  later "the test window went full screen on output $(window "${TEST_WINDOW}" output), not on output 2 that has the pointer"
[ "$(window "${TEST_WINDOW}" frame)" = "${mx} ${my} ${mw} ${mh}" ] ||
  later "the test window's frame is $(window "${TEST_WINDOW}" frame), not output 2's"
first=$(protocol first-buffer "${TEST_WINDOW}") || die "the protocol log shows no buffer of the test window"
[ "${first}" = "${mw} ${mh}" ] || later "the first frame was ${first}, not the output's ${mw} ${mh}"
small_buffers "the first frame"

dialog_over_test_window "at start"
screenshot wayland-weston-about-dialog
key Return
wait_until 5 no_window About || die "Enter did not close the About dialog"
keyboard_back "after Enter"
# weston may leave it in the layer of ordinary windows, above them all: that shows the same.
log "the test window: $(window "${TEST_WINDOW}" | tr '\n' ' ') (weston's full-screen layer is ${FULL_SCREEN_LAYER})"
key F8
COLOUR=(255 0 0)
wait_until 10 output_is 2 "${COLOUR[@]}" || later "F8 after the dialog closed did not give red: ${LAST_DIFF}"

key F1
dialog_over_test_window "after F1"
key space
wait_until 5 no_window About || die "Space did not close the About dialog"
keyboard_back "after Space"
wait_until 10 output_is 2 "${COLOUR[@]}" || later "the dialog changed the colour: ${LAST_DIFF}"

# weston draws no title bars: the dialog's is the program's own, with a close button only.
key F1
dialog_over_test_window "before its close button"
close_by_own_title_bar "weston"
keyboard_back "after the close button"
wait_until 10 output_is 2 "${COLOUR[@]}" || later "closing the dialog from its title bar changed the colour: ${LAST_DIFF}"

# Clicks step the colour, each 150 px from the last so that no two make a double click.
x=$((mx + 100))
for step in "255 255 0 yellow" "0 128 0 green" "0 0 0 black"; do
  read -r r g b name <<<"${step}"
  click "${x}" $((my + 400))
  COLOUR=("${r}" "${g}" "${b}")
  wait_until 10 output_is 2 "${COLOUR[@]}" || later "the click at x=${x} did not give ${name}: ${LAST_DIFF}"
  x=$((x + 150))
done

menu_steps_on_second_output wayland-weston-menu 255 255 255 white

# The error report (this build throws on F2) has the program's own title bar too, captioned like
# the test window; while it is up it is the topmost window of that caption.
key F2
wait_until 10 test_fails output_is 2 "${COLOUR[@]}" || die "F2 brought up no error report"
read -r rx ry rw rh <<<"$(window "${TEST_WINDOW}" frame)"
((rw < mw && rh < mh)) || die "F2 brought up no error report: the topmost window is ${rx} ${ry} ${rw} ${rh}"
screenshot wayland-weston-error-report
click $((rx + rw - 4 - (OWN_TITLE_BAR - 8) / 2)) $((ry + OWN_TITLE_BAR / 2))
wait_until 5 test "$(window "${TEST_WINDOW}" frame)" = "${mx} ${my} ${mw} ${mh}" ||
  die "a click on the error report's own close button left it open"
keyboard_back "after the error report"
COLOUR=(0 0 255)
key F8
wait_until 10 output_is 2 "${COLOUR[@]}" || later "F8 after the error report did not give blue: ${LAST_DIFF}"
log "the error report's own title bar closed it, and the test window has the keys again"

output_is 1 "${BACKGROUND_1[@]}" || later "output 1 lost its background: ${LAST_DIFF}"
# Its own title bars spare the program the GL driver stack that Qt's would load.
no_gl_stack "at the end"
key Escape
expect_exit "Esc" 0
