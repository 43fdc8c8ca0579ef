#!/usr/bin/env bash
# What a screen reader is told, through a real AT-SPI bus: the About window is a dialog whose
# texts are all there to read, the test window a frame; and with real keys, Tab and Shift+Tab
# and a click on the dialog's empty area leave the focus on Close, so Enter still closes it.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
# pyatspi is Debian's, for Debian's Python; another python3 may come first on PATH.
SYSTEM_PYTHON=/usr/bin/python3
BUS_LAUNCHER=/usr/libexec/at-spi-bus-launcher

if [ -z "${PRISMOVA_A11Y_SESSION:-}" ]; then
  # shellcheck source=SCRIPTDIR/processes.sh
  source "${HERE}/processes.sh"
  missing=()
  [ -x "${BUS_LAUNCHER}" ] || missing+=(at-spi2-core)
  "${SYSTEM_PYTHON}" -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
  command -v dbus-run-session >/dev/null || missing+=(dbus-bin)
  command -v dbus-daemon >/dev/null || missing+=(dbus-daemon)
  if [ "${#missing[@]}" -gt 0 ]; then
    skip "no AT-SPI bus to test with: ${missing[*]} not installed"
  fi
  export PRISMOVA_A11Y_SESSION=1
  exec "${SYSTEM_PYTHON}" "${HERE}/atspi.py" session bash "$0"
fi

# shellcheck source=SCRIPTDIR/session.sh
source "${HERE}/session.sh"
# The buses and their helpers keep their files in the session's folders, not the user's.
export HOME=${E2E_WORK}/home
mkdir -m 0700 "${HOME}"

# a11y_tree: the program's accessible objects, one a line: depth, role, name, states.
a11y_tree() { "${SYSTEM_PYTHON}" "${HERE}/atspi.py" tree prismova 2>>"${E2E_WORK}/atspi.log"; }

# has DEPTH ROLE NAME [STATE]: such an object is in the tree (with that state, if one is given).
has() {
  a11y_tree | awk -F '\t' -v depth="$1" -v role="$2" -v name="$3" -v state="${4:-}" '
    $1 == depth && $2 == role && $3 == name && (state == "" || ("," $4 ",") ~ ("," state ","))
      { found = 1 }
    END { exit !found }'
}

# The launcher puts the accessibility bus on the session bus and its address on the X root
# window; Qt looks for the bus once, as it starts, so the bus comes first.
start_a11y_bus() {
  "${BUS_LAUNCHER}" --launch-immediately >"${E2E_WORK}/a11y-bus.log" 2>&1 &
  STARTED_PIDS+=($!)
  wait_until 10 xprop -root -notype AT_SPI_BUS ||
    die "the accessibility bus did not start: $(cat "${E2E_WORK}/a11y-bus.log")"
  wait_until 10 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress || die "the accessibility bus is not on the session bus"
}

expect_close_keeps_focus() {
  wait_until 5 has 2 "push button" Close focused ||
    die "after $1 the Close button is not the focused object: $(a11y_tree)"
  xp find-window About >/dev/null || die "$1 closed the About dialog"
}

start_x
start_a11y_bus
# Qt 6.4 speaks to the bus when the session's accessibility status says a screen reader is on;
# this says so whatever the status.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_prismova_blue

wait_until 10 has 1 frame "Kelvador Prismova" ||
  die "no frame named \"Kelvador Prismova\" for the test window: $(a11y_tree)"
xp wait-window About 5000 >/dev/null || die "the About dialog did not appear"
wait_until 5 focus_is About || die "the About dialog does not have the focus"
wait_until 10 has 1 dialog About || die "the About window is not a dialog named About: $(a11y_tree)"
a11y_tree >"${PRISMOVA_ARTEFACTS}/accessibility-tree.txt"
log "tree: ${PRISMOVA_ARTEFACTS}/accessibility-tree.txt"
for text in "Program By..." "Kelvador & Dravick Ltd." \
  "17 Lantern Way, Harrowgate, Leeds LS11 8QT, United Kingdom" \
  "Tel : +44 113 496 0712 , Fax : +44 113 496 0713" "How To Use." \
  "Mouse Click / F8 = Next Color" "ESC / F9 = Exit program" "F1 = About & Help"; do
  has 2 label "${text}" || die "the About dialog has no label \"${text}\" to read: $(a11y_tree)"
done
has 2 "push button" Close focusable || die "the Close button is not a focusable push button"
expect_close_keeps_focus "the dialog appeared"
screenshot accessibility-dialog.png

xp key Tab
expect_close_keeps_focus Tab
screenshot accessibility-after-tab.png
xdotool key --clearmodifiers shift+Tab
expect_close_keeps_focus Shift+Tab
read -r x y <<<"$(dialog_point 4 4)"
xp click "${x}" "${y}"
expect_close_keeps_focus "a click on the dialog's empty corner"
xp key Tab
expect_close_keeps_focus "Tab after the click"
xp key Return
wait_until 5 no_window About || die "Enter after Tab did not close the About dialog"
wait_until 5 focus_is "Kelvador Prismova" || die "the test window did not get the focus back"
xp screen-is 0 0 255 || die "the keys given to the dialog changed the colour"
has 1 frame "Kelvador Prismova" || die "the test window is no longer a frame: $(a11y_tree)"

xp key Escape
expect_exit "Esc" 0
