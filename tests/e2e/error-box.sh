#!/usr/bin/env bash
# A handler that throws is reported in a message box above the full-screen test window, with the
# keyboard: Enter dismisses it, and the test window has the keys again. The program under test
# is the shipped one with a test fault: F2 throws in the key handler.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"
: "${PRISMOVA_WITH_FAULT:?}"
PRISMOVA=${PRISMOVA_WITH_FAULT}

# The report's window: captioned like the test window, but not full screen.
report_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Kelvador Prismova$' 2>/dev/null); do
    [ "$(window_field "$(xp window-info "${id}")" fullscreen)" = 0 ] && { echo "${id}"; return 0; }
  done
  return 1
}
no_report() { ! report_window >/dev/null; }

start_x
start_prismova_blue
close_startup_dialog
wait_until 5 focus_is "Kelvador Prismova" || die "the test window did not get the focus back"
xp click 640 400
xp wait-screen 255 0 0 5000 >/dev/null || die "a click did not give red"

xp key F2
wait_until 5 report_window || die "no error report appeared"
box=$(report_window)
info=$(xp window-info "${box}")
read -r bx by bw bh <<<"$(window_field "${info}" client)"
log "the report: ${bw}x${bh}+${bx}+${by}"
screenshot error-box.png
# Above the test window: its face shows, not the test colour under it.
red=$(xp count 255 0 0 0 "${bx}" "${by}" "${bw}" "${bh}")
((red * 10 < bw * bh)) || die "the report is under the test window (${red} red pixels of $((bw * bh)))"
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | tail -n 1)
[ $((stacking)) -eq $((box)) ] || die "the report is not the top window (top: ${stacking})"
# Owned by the test window, as window managers that keep a full-screen window above others
# need to show the report above it.
owner=$(xprop -id "${box}" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*' || true)
[ -n "${owner}" ] && [ "$(window_field "$(xp window-info "${owner}")" fullscreen)" = 1 ] ||
  die "the report is not owned by the test window (WM_TRANSIENT_FOR ${owner:-none})"
active=$(xdotool getactivewindow)
[ $((active)) -eq $((box)) ] || die "the report does not have the keyboard (active: ${active})"

xp key Return
wait_until 5 no_report || die "Enter did not dismiss the report"
wait_until 5 focus_is "Kelvador Prismova" || die "the test window did not get the keyboard back"
xp key F8
xp wait-screen 255 255 0 5000 >/dev/null || die "F8 after the report did not give yellow"
running "${PRISMOVA_PID}" || die "the program ended after the report"
xp key Escape
expect_exit "Esc after the report" 0
