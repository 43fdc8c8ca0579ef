#!/usr/bin/env bash
# Two outputs side by side: with the focus and the pointer on the second, the program goes full
# screen on that output and covers it exactly, and the first keeps its background.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

start_sway 2
sm -q focus output HEADLESS-2
pointer_to $((OUTPUT_WIDTH + OUTPUT_WIDTH / 2)) $((OUTPUT_HEIGHT / 2))
[ "$(ask_state get_outputs focused-output)" = HEADLESS-2 ] || die "the focus is not on HEADLESS-2"
wait_until 10 output_is HEADLESS-2 "${BACKGROUND_2[@]}" || die "HEADLESS-2 does not show its background"

start_prismova --protocol-log
wait_until 30 window "Kelvador Prismova" || die "no window titled \"Kelvador Prismova\" appeared"
wait_until 10 value_is 1 window "Kelvador Prismova" fullscreen || die "the test window is not full screen"
[ "$(window "Kelvador Prismova" shell)" = xdg_shell ] || die "the program is not a Wayland client"
output=$(window "Kelvador Prismova" output)
log "sway's tree: Kelvador Prismova $(window "Kelvador Prismova" | tr '\n' ' ')"
log "the program asked for full screen on: $(protocol fullscreen | tr '\n' ' ')"

[ "${output}" = HEADLESS-2 ] ||
  later "the test window went full screen on ${output}, not on HEADLESS-2 that has the focus and the pointer"
[ "$(window "Kelvador Prismova" rect)" = "${OUTPUT_WIDTH} 0 ${OUTPUT_WIDTH} ${OUTPUT_HEIGHT}" ] ||
  later "the test window's rectangle is $(window "Kelvador Prismova" rect), not HEADLESS-2's"
# The program cannot know where the pointer or the focus is: it names no output ("any") and the
# compositor chooses; naming an output could only name the wrong one here.
asked=$(protocol fullscreen)
! grep -v -q -E ' (HEADLESS-2|any)$' <<<"${asked}" ||
  later "the program asked for full screen on another output than HEADLESS-2"
wait_until 10 output_shows HEADLESS-2 0 0 255 || later "HEADLESS-2 is not wholly blue: ${LAST_DIFF}"
# The About dialog may open on either output; only the test window counts here.
if wait_until 10 window About; then
  log "sway's tree: About $(window About | tr '\n' ' ')"
fi
# shellcheck disable=SC2046 # the frame is four numbers or none
output_is HEADLESS-1 "${BACKGROUND_1[@]}" $(dialog_frame_on HEADLESS-1) ||
  later "HEADLESS-1 lost its background: ${LAST_DIFF}"
screenshot wayland-two-outputs

kill -TERM "${PRISMOVA_PID}"
expect_exit "SIGTERM" 143
