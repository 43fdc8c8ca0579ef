#!/usr/bin/env bash
# The other ways to end the program, on sway (Esc is every desktop journey's last step): F9, and
# the menu's "Exit (F9)", each with status 0, once the start-up dialog is closed.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

# start_without_dialog: the program started, its start-up dialog closed by Enter.
start_without_dialog() {
  start_prismova_blue
  wait_until 10 window About || die "the About dialog did not appear"
  key Return
  wait_until 10 no_window About || die "Enter did not close the About dialog"
  wait_until 10 output_is "${DESKTOP_OUTPUT}" "${COLOUR[@]}" || die "the output is not blue: ${LAST_DIFF}"
}

start_desktop
start_without_dialog
key F9
expect_exit "F9" 0

start_without_dialog
open_menu "${DESKTOP_OUTPUT}" 640 400 ""
click "${MENU_X}" "${ENTRY_Y[2]}"
expect_exit "the menu's \"Exit (F9)\"" 0
