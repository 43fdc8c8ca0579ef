#!/usr/bin/env bash
# Ways a person closes the About dialog, each on the dialog that comes at start and on the one
# F1 brings back: keypad Enter on its focused Close button, as the main Enter key does, and a
# click on the close box that the window manager draws on the dialog's frame. The dialog goes,
# the test window gets the keys back, the colour stays and the program runs on. Last, the dialog
# minimised from a taskbar and brought back.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

# click_close_box: openbox draws the close box last on the title bar, at its right end; the
# title bar is the frame above the client area.
click_close_box() {
  local info fx fy fw cy title x y
  info=$(xp window-info "$(xp find-window About)") || die "the About dialog is not open"
  read -r fx fy fw _ <<<"$(window_field "${info}" frame)"
  read -r _ cy _ _ <<<"$(window_field "${info}" client)"
  title=$((cy - fy))
  ((title >= 10)) || die "the About dialog has no title bar: ${info}"
  x=$((fx + fw - title / 2 - 2))
  y=$((fy + title / 2))
  log "the close box: a click at ${x},${y} (frame ${fw} wide at ${fx},${fy}, title bar ${title} high)"
  xp click "${x}" "${y}"
}

start_x
for way in KP_Enter "close box"; do
  start_prismova_blue
  for when in "at start" "after F1"; do
    [ "${when}" = "at start" ] || xp key F1
    xp wait-window About 5000 >/dev/null || die "${when}: the About dialog did not appear"
    wait_until 5 focus_is About || die "${when}: the About dialog does not have the focus"
    if [ "${way}" = KP_Enter ]; then
      xp key KP_Enter
    else
      [ "${when}" = "after F1" ] || screenshot about-close-box.png
      click_close_box
    fi
    wait_until 5 no_window About || die "${when}: ${way} left the About dialog open"
    wait_until 5 focus_is "Kelvador Prismova" || die "${when}: the test window did not get the focus back"
    xp screen-is 0 0 255 || die "${when}: closing the dialog by ${way} changed the colour"
    running "${PRISMOVA_PID}" || die "${when}: closing the dialog by ${way} ended the program"
    log "${when}: ${way} closed the About dialog"
  done
  # The keys reach the test window again.
  xp key F8
  xp wait-screen 255 0 0 5000 >/dev/null || die "F8 after ${way} closed the dialog did not give red"
  xp key Escape
  expect_exit "Esc after ${way}" 0
done

# openbox offers minimise on every framed window, whatever the window asks (see
# check_dialog_frame_offers_close_only): minimised from a taskbar and brought back the same way,
# the dialog goes and comes back with the test window, still the one that takes the keys.
start_prismova_blue
xp wait-window About 5000 >/dev/null || die "the About dialog did not appear"
wait_until 5 focus_is About || die "the About dialog does not have the focus"
dialog=$(xp find-window About)
main=$(xp find-window "Kelvador Prismova")
wm_state() { xprop -id "$1" WM_STATE | sed -n 's/.*window state: //p'; }
xdotool windowminimize "${dialog}"
wait_until 5 value_is Iconic wm_state "${dialog}" || die "minimise left the About dialog $(wm_state "${dialog}")"
wait_until 5 value_is Iconic wm_state "${main}" || die "the test window stayed $(wm_state "${main}") under its minimised dialog"
running "${PRISMOVA_PID}" || die "minimising the About dialog ended the program"
xdotool windowactivate "${main}"
wait_until 5 value_is Normal wm_state "${main}" || die "the test window did not come back"
wait_until 5 value_is Normal wm_state "${dialog}" || die "the About dialog did not come back with the test window"
wait_until 5 focus_is About || die "brought back, the About dialog does not have the focus"
check_dialog_placement
xp key Return
wait_until 5 no_window About || die "Enter did not close the About dialog brought back"
wait_until 5 focus_is "Kelvador Prismova" || die "the test window did not get the focus back"
xp screen-is 0 0 255 || die "the test window brought back does not cover the screen in blue"
xp key F8
xp wait-screen 255 0 0 5000 >/dev/null || die "F8 after the dialog was brought back did not give red"
log "minimised with its dialog and brought back: the dialog kept the keys, then the test window"
xp key Escape
expect_exit "Esc after minimising" 0
