#!/usr/bin/env bash
# Start-up, the About dialog's first presentation, the colour cycle by real clicks, and the end
# of the program on the window manager's close request.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

start_x
started=$(now_ms)
start_prismova
blue=$(xp wait-screen 0 0 255 10000) || die "the screen did not turn wholly blue"
shown=$(xp wait-window About 5000) || die "the About dialog did not appear"
log "first blue screen $((blue - started)) ms after start; About dialog $((shown - blue)) ms later"
# The countdown starts as the test window is created, before it is shown: no sooner than 0.8 s
# after the program started, and no later than 3 s after its blue screen.
((shown - started >= 800)) ||
  die "the About dialog appeared $((shown - started)) ms after start, sooner than 0.8 s"
((shown - blue <= 3000)) ||
  die "the About dialog appeared $((shown - blue)) ms after the blue screen, later than 3 s"

main=$(xp find-window "Kelvador Prismova") || die "no window is titled \"Kelvador Prismova\""
info=$(xp window-info "${main}")
[ "$(window_field "${info}" name)" = "Kelvador Prismova" ] || die "_NET_WM_NAME differs: ${info}"
[ "$(window_field "${info}" decorated)" = 0 ] || die "the test window asks for decoration"
screen="0 0 ${SCREEN_WIDTH} ${SCREEN_HEIGHT}"
[ "$(window_field "${info}" client)" = "${screen}" ] ||
  die "the test window does not cover the screen: ${info}"
[ "$(window_field "${info}" frame)" = "${screen}" ] ||
  die "the window manager framed the test window: ${info}"

check_dialog_placement
check_dialog_face
check_dialog_frame_offers_close_only
# Each window has its own icon, at every size the build renders for window icons, and Qt read
# them without any image format plugin.
sizes=$(sed -n 's/^window-icons //p' "$(dirname "$0")/../../resources/rendered-sizes.txt")
expected=$(for size in ${sizes}; do printf '%sx%s ' "${size}" "${size}"; done)
for title in "Kelvador Prismova" About; do
  [ "$(window_icon_sizes "${title}")" = "${expected}" ] ||
    die "the window \"${title}\" has icons at $(window_icon_sizes "${title}"), not ${expected}"
done
about=$(xp find-window About) || die "the About dialog is not open"
[ "$(xprop -id "${main}" _NET_WM_ICON)" != "$(xprop -id "${about}" _NET_WM_ICON)" ] ||
  die "the About dialog has the test window's icon"
log "both windows have their own icons at ${expected}"
no_image_plugins "with the About dialog up"
screenshot about-dialog.png

# The dialog's Close button, clicked where it is drawn.
read -r close_x close_y <<<"$(dialog_point 243 282)"
xp click "${close_x}" "${close_y}"
wait_until 5 no_window About || die "a click on Close left the dialog open"
xp wait-screen 0 0 255 5000 >/dev/null || die "closing the dialog did not leave the screen blue"

# Each click lands 150 px from the last, so no two make a double click.
cycle=(
  "255 0 0 red"
  "255 255 0 yellow"
  "0 128 0 green"
  "0 0 0 black"
  "255 255 255 white"
  "0 0 255 blue"
  "255 0 0 red"
)
x=100
for step in "${cycle[@]}"; do
  read -r r g b name <<<"${step}"
  xp click "${x}" 400
  xp wait-screen "${r}" "${g}" "${b}" 5000 >/dev/null || die "the click at x=${x} did not give ${name}"
  log "click at x=${x}: the whole screen is ${name}"
  x=$((x + 150))
done

nothing_happens_for 2
no_window About || die "the About dialog came back by itself"
xp screen-is 255 0 0 || die "the screen changed by itself"
log "3 s after closing, the dialog has not come back"

xp close "${main}"
expect_exit "the window manager's close request" 0
