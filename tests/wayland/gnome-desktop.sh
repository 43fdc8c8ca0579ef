#!/usr/bin/env bash
# The program on GNOME (a headless gnome-shell, two virtual monitors) with the pointer on the
# second monitor, in one session as a user would go: the test window's first frame is already
# blue, and the window ends full screen on that monitor, covering it exactly; the About dialog
# opens on it as the test window's modal dialog, centred across it as GNOME attaches modal
# dialogs, with the keyboard; Enter closes it and F8 pressed right after steps the colour once;
# F1 brings the dialog back and Space closes it, and so does the close button of the program's own
# title bar; clicks step through the whole cycle; a right click opens the menu, Esc closes it, and
# Esc ends the program with status 0.
set -euo pipefail
WL_DESKTOP=gnome
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"
# shellcheck source=SCRIPTDIR/gnome.sh
source "$(dirname "$0")/gnome.sh"

full_screen() { [ "$(window "Kelvador Prismova" fullscreen)" = 1 ]; }

start_gnome 2
read -r mx my mw mh <<<"$(monitor_rect 1)"
pointer_to $((mx + mw / 2)) $((my + mh / 2))
wait_until 10 output_is 1 "${BACKGROUND_1[@]}" || die "monitor 1 does not show the background: ${LAST_DIFF}"
started=$(now_ms)
start_prismova --protocol-log

# Every shot of monitor 1 until it is wholly blue shows the background, blue, or both: the window
# shows in its colour from its first frame, wherever GNOME first puts it, and no other colour
# comes on the way. (The dialog may already be open on a slow machine: blue round it then.)
background=$(IFS=,; echo "${BACKGROUND_1[*]}")
shots=0
while :; do
  take_shot 1 || die "no shot of monitor 1"
  shown=$(python3 "${WL_TOOLS}/ppm.py" which "${WL_WORK}/shot.ppm" 0,0,255 "${background}")
  [ "${shown}" = 0,0,255 ] && break
  if [ "${shown}" = mixed ]; then
    frame=$(dialog_frame_on 1)
    # shellcheck disable=SC2086 # the frame is four numbers or none
    [ -n "${frame}" ] && shot_is 0 0 255 ${frame} && break
    python3 "${WL_TOOLS}/ppm.py" only "${WL_WORK}/shot.ppm" 0,0,255 "${background}" ||
      die "monitor 1 showed another colour on the way to blue: $(shot_is 0 0 255 || echo "${LAST_DIFF}")"
  fi
  shots=$((shots + 1))
  (($(now_ms) < started + 30000)) || die "monitor 1 did not turn blue"
done
log "monitor 1 is blue $(($(now_ms) - started)) ms after start, after ${shots} other shots"
wait_until 30 full_screen || die "the test window did not go full screen"
log "the test window: $(window "Kelvador Prismova" | tr '\n' ' ')"
[ "$(window "Kelvador Prismova" monitor)" = 1 ] ||
  later "the test window went full screen on monitor $(window "Kelvador Prismova" monitor), not on monitor 1 that has the pointer"
[ "$(window "Kelvador Prismova" frame)" = "${mx} ${my} ${mw} ${mh}" ] ||
  later "the test window's frame is $(window "Kelvador Prismova" frame), not monitor 1's ${mx} ${my} ${mw} ${mh}"
first=$(protocol first-buffer "Kelvador Prismova") || die "the protocol log shows no buffer of the test window"
log "first frame of the test window: ${first}; full screen asked for on: $(protocol fullscreen | tr '\n' ',')"
[ "${first}" = "${OUTPUT_WIDTH} ${OUTPUT_HEIGHT}" ] || later "the first frame was ${first}, not the largest monitor's"
[ "$(protocol fullscreen)" = "Kelvador Prismova any" ] ||
  later "the program asked for full screen otherwise than once, on the output GNOME chose: $(protocol fullscreen)"
wait_until 10 output_shows 1 0 0 255 || later "monitor 1 is not wholly blue: ${LAST_DIFF}"
# Monitor 0 keeps its background below the top bar and the notifications that the shell shows.
output_is 0 "${BACKGROUND_1[@]}" 0 0 "${mw}" 200 || later "monitor 0 lost its background: ${LAST_DIFF}"


wait_until 10 window About || die "the About dialog did not appear"
wait_until 10 focus_is About || later "the About dialog did not get the keyboard: $(gs focused) has it"
log "the About dialog: $(window About | tr '\n' ' ')"
read -r dx dy dw dh <<<"$(window About frame)"
[ "$(window About monitor)" = 1 ] || later "the About dialog is on monitor $(window About monitor), not on the test window's"
[ "$(window About type)" = 4 ] || later "GNOME does not know the About dialog as a modal dialog (type $(window About type))"
# GNOME attaches a modal dialog to its parent: centred across it, near its top.
off=$((2 * (dx - mx) + dw - mw))
((${off#-} <= 2)) || later "the About dialog's frame ${dx} ${dy} ${dw} ${dh} is not centred across monitor 1"
((dy >= my && dy + dh <= my + mh)) || later "the About dialog is not within monitor 1: ${dx} ${dy} ${dw} ${dh}"
wait_until 10 output_shows 1 0 0 255 || later "monitor 1 is not blue round the About dialog: ${LAST_DIFF}"
screenshot wayland-gnome-about-dialog

# F8 right after the Enter that closes the dialog, with nothing between.
keys Return F8
wait_until 10 no_window About || die "Enter did not close the About dialog"
wait_until 10 output_is 1 255 0 0 || later "F8 right after Enter did not give red: ${LAST_DIFF}"
wait_until 10 focus_is "Kelvador Prismova" || later "the test window did not get the keyboard back"

key F1
wait_until 10 window About || die "F1 did not bring the About dialog back"
wait_until 10 focus_is About || later "the About dialog did not get the keyboard after F1"
[ "$(window About monitor)" = 1 ] || later "after F1 the About dialog is on monitor $(window About monitor)"
key space
wait_until 10 no_window About || die "Space did not close the About dialog"
wait_until 10 output_is 1 255 0 0 || later "the dialog changed the colour: ${LAST_DIFF}"

# GNOME draws no title bars: the dialog's is the program's own, with a close button only.
key F1
wait_until 10 window About || die "F1 did not bring the About dialog back"
close_by_own_title_bar "GNOME"
wait_until 10 focus_is "Kelvador Prismova" || later "the test window did not get the keyboard back after the close button"
wait_until 10 output_is 1 255 0 0 || later "closing the dialog from its title bar changed the colour: ${LAST_DIFF}"

# The cycle by left clicks, each 150 px from the last so that no two make a double click.
x=$((mx + 100))
for step in "255 255 0 yellow" "0 128 0 green" "0 0 0 black" "255 255 255 white" "0 0 255 blue" \
  "255 0 0 red"; do
  read -r r g b name <<<"${step}"
  click "${x}" $((my + 400))
  wait_until 10 output_is 1 "${r}" "${g}" "${b}" || later "the click at x=${x} did not give ${name}: ${LAST_DIFF}"
  x=$((x + 150))
done

click $((mx + mw / 2)) $((my + mh / 2)) 3
wait_until 10 test_fails output_is 1 255 0 0 || later "a right click opened no menu"
screenshot wayland-gnome-menu
key Escape
wait_until 10 output_is 1 255 0 0 || later "Esc did not close the menu: ${LAST_DIFF}"
ps -p "${PRISMOVA_PID}" >/dev/null || die "Esc on the menu ended the program"
# Its own title bars spare the program the GL driver stack that Qt's would load.
no_gl_stack "at the end"

key Escape
expect_exit "Esc" 0
