#!/usr/bin/env bash
# run-test.sh PROGRAM [ARGUMENT...]: how CTest runs a test program of ours: in a folder of its own
# where a core can land, so that a test that dies of a signal (a crash, a failed assertion)
# prints the backtrace of every thread before it fails. The status is the program's own.
set -uo pipefail
# shellcheck source=SCRIPTDIR/crash-report.sh
source "$(dirname "$0")/crash-report.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/prismova-test.XXXXXX")
trap 'rm -rf "${work}"' EXIT
crash_session "${work}"
crash_cwd "$1"
program=$(command -v "$1") || {
  echo "run-test.sh: no program $1" >&2
  exit 127
}
# The test runs in its own folder: a path it is given stays valid there.
(cd "${CRASH_CWD}" && exec "${program}" "${@:2}") &
pid=$!
crash_watch "${pid}" "${program}"
status=0
wait "${pid}" || status=$?
crash_status "${status}" "${1##*/}" || true
exit "${status}"
