#!/usr/bin/env bash
# A handler that throws is reported in a message box above the full-screen test window, and the
# keyboard works it: Enter dismisses it, and F8 steps the colour afterwards. The program under
# test is the shipped one with a test fault: F2 throws in the key handler.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"
: "${PRISMOVA_WITH_FAULT:?}"
install -m 0755 "${PRISMOVA_WITH_FAULT}" "${WL_WORK}/bin/prismova"

# The report is captioned like the test window, but floats over it.
report() { ask_state get_tree window "Kelvador Prismova" floating; }
no_report() { ! report >/dev/null 2>&1; }

start_sway 1
start_prismova_blue
wait_until 10 window About || die "the About dialog did not appear"
key Return
wait_until 5 no_window About || die "Enter did not close the About dialog"
wait_until 10 output_is HEADLESS-1 0 0 255 || die "the output is not blue: ${LAST_DIFF}"

key F2
wait_until 10 report || die "no error report appeared"
log "the report: $(report | tr '\n' ' ')"
[ "$(sed -n 's/^output=//p' <<<"$(report)")" = HEADLESS-1 ] || die "the report is not on the test window's output"
read -r rx ry rw rh <<<"$(sed -n 's/^frame=//p' <<<"$(report)")"
wait_until 10 output_is HEADLESS-1 0 0 255 "${rx}" "${ry}" "${rw}" "${rh}" ||
  die "the output is not blue round the report: ${LAST_DIFF}"
take_shot HEADLESS-1
blue=$(python3 "${WL_TOOLS}/ppm.py" count "${WL_WORK}/shot.ppm" 0 0 255 "${rx}" "${ry}" "${rw}" "${rh}")
((blue * 10 < rw * rh)) || die "the report is not above the test window (${blue} blue pixels in it)"
screenshot wayland-error-box
key Return
wait_until 5 no_report || die "Enter did not dismiss the report"
key F8
wait_until 10 output_is HEADLESS-1 255 0 0 || die "F8 after the report did not give red: ${LAST_DIFF}"
log "the report took Enter, and the test window has the keys again"
key Escape
expect_exit "Esc" 0
