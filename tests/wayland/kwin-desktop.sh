#!/usr/bin/env bash
# The program on KDE (kwin_wayland nested in Xvfb, two outputs) with the pointer on the second
# output, in one session as a user would go: the test window goes full screen there, from the
# bare output straight to blue; the About dialog opens centred over it with the keyboard; Enter
# closes it and F8 pressed right after steps the colour; F1 brings the dialog back and Space
# closes it; clicks step the colour, a right click opens the menu whose "Next (F8)" steps it,
# and Esc ends the program with status 0. The first output stays bare all along.
set -euo pipefail
WL_DESKTOP=kwin
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"
# shellcheck source=SCRIPTDIR/kwin.sh
source "$(dirname "$0")/kwin.sh"

TEST_WINDOW="Kelvador Prismova"
BARE=(0 0 0) # kwin alone draws no wallpaper

# dialog_centred WHEN: the About dialog is on output 2, centred over the test window, with the
# keyboard, and shows its face there.
dialog_centred() {
  wait_until 10 window About || die "$1: the About dialog did not appear"
  wait_until 10 focus_is About || later "$1: the About dialog did not get the keyboard"
  log "$1: the About dialog: $(window About | tr '\n' ' ')"
  [ "$(window About output)" = 2 ] || later "$1: the About dialog is on output $(window About output), not on the test window's"
  local x y w h
  read -r x y w h <<<"$(window About frame)"
  local off_x=$((2 * (x - mx) + w - mw)) off_y=$((2 * (y - my) + h - mh))
  ((${off_x#-} <= 2 && ${off_y#-} <= 2)) || later "$1: the About dialog's frame ${x} ${y} ${w} ${h} is not centred on output 2"
  wait_until 10 output_shows 2 "${COLOUR[@]}" || later "$1: output 2 is not $(IFS=,; echo "${COLOUR[*]}") round the dialog: ${LAST_DIFF}"
  local blue
  take_shot 2
  blue=$(python3 "${WL_TOOLS}/ppm.py" count "${WL_WORK}/shot.ppm" "${COLOUR[@]}" $((x - mx)) $((y - my)) "${w}" "${h}")
  ((blue * 10 < w * h)) || later "$1: the About dialog is not visible: ${blue} of its ${w}x${h} pixels show the test window's colour"
}

start_kwin 2
read -r mx my mw mh <<<"$(monitor_rect 2)"
[ "${mx} ${my} ${mw} ${mh}" = "${OUTPUT_WIDTH} 0 ${OUTPUT_WIDTH} ${OUTPUT_HEIGHT}" ] ||
  die "kwin's second output is at ${mx} ${my} ${mw} ${mh}"
wait_until 10 output_is 2 "${BARE[@]}" || die "output 2 is not bare: ${LAST_DIFF}"
started=$(now_ms)
start_prismova --protocol-log

# Every shot until the first blue one shows the bare output, or blue round the dialog.
COLOUR=(0 0 255)
shots=0
while :; do
  take_shot 2 || die "no shot of output 2"
  shown=$(python3 "${WL_TOOLS}/ppm.py" which "${WL_WORK}/shot.ppm" 0,0,255 0,0,0)
  [ "${shown}" = 0,0,255 ] && break
  if [ "${shown}" = mixed ]; then
    dialog=$(dialog_frame_on 2)
    # shellcheck disable=SC2086 # the frame is four numbers
    if [ -n "${dialog}" ] && shot_is 0 0 255 ${dialog}; then
      log "the first shot past the bare output already shows the About dialog"
      break
    fi
    cp "${WL_WORK}/shot.ppm" "${PRISMOVA_ARTEFACTS}/wayland-kwin-first-frame-between.ppm"
    die "a shot of output 2 between bare and blue: $(shot_is 0 0 255 || echo "${LAST_DIFF}")"
  fi
  shots=$((shots + 1))
  (($(now_ms) < started + 30000)) || die "output 2 did not turn blue"
done
log "output 2 is blue $(($(now_ms) - started)) ms after start, after ${shots} shots of the bare output"
log "the test window: $(window "${TEST_WINDOW}" | tr '\n' ' ')"
[ "$(window "${TEST_WINDOW}" fullscreen)" = 1 ] || later "the test window is not full screen"
[ "$(window "${TEST_WINDOW}" frame)" = "${mx} ${my} ${mw} ${mh}" ] ||
  later "the test window's frame is $(window "${TEST_WINDOW}" frame), not output 2's that has the pointer"
first=$(protocol first-buffer "${TEST_WINDOW}") || die "the protocol log shows no buffer of the test window"
[ "${first}" = "${mw} ${mh}" ] || later "the first frame was ${first}, not the output's ${mw} ${mh}"
small_buffers "the first frame"

dialog_centred "at start"
screenshot wayland-kwin-about-dialog
# F8 right after the Enter that closes the dialog, with nothing between.
keys Return F8
wait_until 5 no_window About || die "Enter did not close the About dialog"
COLOUR=(255 0 0)
wait_until 10 output_is 2 "${COLOUR[@]}" || later "F8 right after Enter did not give red: ${LAST_DIFF}"
wait_until 10 focus_is "${TEST_WINDOW}" || later "the test window did not get the keyboard back"
log "the keyboard: $(protocol keyboard | tail -n 3 | tr '\n' ';') (ms since start, window)"

key F1
dialog_centred "after F1"
key space
wait_until 5 no_window About || die "Space did not close the About dialog"
wait_until 10 output_is 2 "${COLOUR[@]}" || later "the dialog changed the colour: ${LAST_DIFF}"

# Clicks step the colour, each 150 px from the last so that no two make a double click.
x=$((mx + 100))
for step in "255 255 0 yellow" "0 128 0 green" "0 0 0 black" "255 255 255 white"; do
  read -r r g b name <<<"${step}"
  click "${x}" $((my + 400))
  COLOUR=("${r}" "${g}" "${b}")
  wait_until 10 output_is 2 "${COLOUR[@]}" || later "the click at x=${x} did not give ${name}: ${LAST_DIFF}"
  x=$((x + 150))
done

menu_steps_on_second_output wayland-kwin-menu 0 0 255 blue

output_is 1 "${BARE[@]}" || later "output 1 did not stay bare: ${LAST_DIFF}"
no_gl_stack "at the end"
key Escape
expect_exit "Esc" 0
