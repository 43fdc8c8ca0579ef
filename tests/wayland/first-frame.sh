#!/usr/bin/env bash
# The first frame on Wayland: from the bare background straight to blue edge to edge, in a
# full-screen window of the output's size, drawn by a native Wayland client.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

start_sway 1
started=$(now_ms)
start_prismova --protocol-log
# Every shot until the first blue one shows the bare background: no small window, no part of
# the output covered, no other colour on the way. On a slow machine the first shot past the
# background may already hold the About dialog: then it is blue all round the dialog.
deadline=$((started + 30000))
background=$(IFS=,; echo "${BACKGROUND_1[*]}")
shots=0
while :; do
  take_shot HEADLESS-1 || die "grim took no shot of HEADLESS-1"
  shown=$(python3 "${WL_TOOLS}/ppm.py" which "${WL_WORK}/shot.ppm" 0,0,255 "${background}")
  [ "${shown}" = 0,0,255 ] && break
  if [ "${shown}" = mixed ]; then
    dialog=$(dialog_frame_on HEADLESS-1)
    # shellcheck disable=SC2086 # the frame is four numbers
    if [ -n "${dialog}" ] && shot_is 0 0 255 ${dialog}; then
      log "the first shot past the background already shows the About dialog"
      break
    fi
    cp "${WL_WORK}/shot.ppm" "${PRISMOVA_ARTEFACTS}/wayland-first-frame-between.ppm"
    die "a shot between the background and blue: $(shot_is 0 0 255 || echo "${LAST_DIFF}")"
  fi
  shots=$((shots + 1))
  (($(now_ms) < deadline)) || die "the output did not turn blue"
done
log "the output is blue $(($(now_ms) - started)) ms after start, after ${shots} shots of the bare background"

info=$(window "Kelvador Prismova") || die "no window titled \"Kelvador Prismova\""
log "sway's tree: $(tr '\n' ' ' <<<"${info}")"
[ "$(window "Kelvador Prismova" shell)" = xdg_shell ] || die "the program is not a Wayland client"
[ "$(window "Kelvador Prismova" output)" = HEADLESS-1 ] || die "the test window is not on HEADLESS-1"
[ "$(window "Kelvador Prismova" fullscreen)" = 1 ] || die "the test window is not full screen"
[ "$(window "Kelvador Prismova" rect)" = "0 0 ${OUTPUT_WIDTH} ${OUTPUT_HEIGHT}" ] ||
  die "the test window does not cover the output exactly"
wait_until 10 focus_is "Kelvador Prismova" || die "the test window did not get the focus"

# The first frame the window ever showed was already the output's size, from a buffer that does
# not grow with the screen: the compositor scales a few pixels of the colour.
first=$(protocol first-buffer "Kelvador Prismova") || die "the protocol log shows no buffer of the test window"
log "first frame of the test window: ${first}; full screen asked for on: $(protocol fullscreen | tr '\n' ',')"
[ "${first}" = "${OUTPUT_WIDTH} ${OUTPUT_HEIGHT}" ] ||
  die "the first frame was ${first}, not the output's ${OUTPUT_WIDTH} ${OUTPUT_HEIGHT}"
small_buffers "the first frame"
screenshot wayland-first-frame
no_gl_stack "after the first frame"

kill -TERM "${PRISMOVA_PID}"
expect_exit "SIGTERM" 143
