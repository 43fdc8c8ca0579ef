#!/usr/bin/env bash
# A key held down steps the colour once, however long the keyboard repeats it: full-screen
# colours flashing at the repeat rate are a seizure risk.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

start_x
xset r on r rate 250 30  # the server repeats a held key after 250 ms, 30 times a second
start_prismova_blue
close_startup_dialog
wait_until 5 focus_is "Kelvador Prismova" || die "the test window did not get the focus back"

xdotool keydown F8
# The key is held while the server repeats it some 37 times: none of them may step again.
nothing_happens_for 1.5
xdotool keyup F8
xp wait-screen 255 0 0 5000 >/dev/null || die "holding F8 did not give red but $(xp pixel 10 10)"
nothing_happens_for 0.2
xp screen-is 255 0 0 || die "holding F8 for 1.5 s stepped the colour more than once"
xp key F8
xp wait-screen 255 255 0 5000 >/dev/null || die "F8 after the held one did not give yellow"
log "F8 held for 1.5 s stepped once; the next press stepped once more"
xp key Escape
expect_exit "Esc" 0
