#!/usr/bin/env bash
# A click hides the pointer over the test window so it does not cover a pixel under test; moving
# the mouse shows it again, and the context menu always has a visible pointer.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

cursor_visible() { ! xp cursor-blank >/dev/null; }

start_x
start_prismova_blue
close_startup_dialog

xp move 400 400
wait_until 5 cursor_visible || die "the pointer is hidden before any click"
xp click 400 400
xp wait-screen 255 0 0 5000 >/dev/null || die "the click did not give red"
wait_until 5 xp cursor-blank || die "the pointer still shows after a click: $(xp cursor-blank)"
log "after a click: $(xp cursor-blank)"
xp move 405 400
wait_until 5 cursor_visible || die "the pointer stays hidden after the mouse moved"
log "after a move: $(xp cursor-blank || true)"

xp click 600 300
xp wait-screen 255 255 0 5000 >/dev/null || die "the second click did not give yellow"
wait_until 5 xp cursor-blank || die "the pointer still shows after the second click"
xp click 600 300 3
wait_until 5 xp popup || die "a right click opened no menu"
wait_until 5 cursor_visible || die "the pointer is hidden while the menu is open"
log "with the menu open: $(xp cursor-blank || true)"
xp key Escape
wait_until 5 no_popup || die "Esc did not close the menu"
nothing_happens_for 0.5
running "${PRISMOVA_PID}" || die "Esc in the menu ended the program"
xp screen-is 255 255 0 || die "opening and closing the menu changed the colour"
