#!/usr/bin/env bash
# crash-report-test.sh SUITE: a test process that dies of a signal leaves its backtrace in the
# output, and its test fails: CRASH_FIXTURE (crash_fixture.cpp) dies of SIGSEGV, or of SIGABRT,
# in a function of a name of its own, started as that suite starts its processes: through
# run-test.sh (the test programs CTest runs), an X11 end-to-end session, or a Wayland session as
# its unprivileged user.
set -euo pipefail
suite=${1:?crash-report-test.sh run-test|e2e|wayland}
: "${CRASH_FIXTURE:?}"
here=$(cd "$(dirname "$0")/.." && pwd)
# What a crash report needs of the machine; under CI=true nothing skips, a missing tool fails.
missing=
command -v gdb >/dev/null || missing="gdb is not installed (package gdb)"
pattern=$(cat /proc/sys/kernel/core_pattern)
[[ ${pattern} != '|'* && ${pattern} != */* ]] ||
  missing="the kernel sends cores to '${pattern}', not to the crashing process's folder"
if [ -n "${missing}" ]; then
  [ "${CI:-}" != true ] || { echo "FAIL: ${missing}" >&2; exit 1; }
  echo "SKIP: ${missing}"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/prismova-crash-test.XXXXXX")
trap 'rm -rf "${work}"' EXIT

# The session's own script, run as a test would run it: the fixture in the program's place,
# ended by a signal where the session expects status 0.
session_script() {
  cat >"${work}/$1-crash.sh" <<SCRIPT
source "${here}/$1/session.sh"
start_prismova
expect_exit "the fixture" 0
SCRIPT
  echo "${work}/$1-crash.sh"
}

failures=0
# The fixture's argument and the function the backtrace must name. The sessions start the program
# with no argument: they have the SIGSEGV row, the test programs both.
rows=("segv CrashFixtureWritesThroughNull")
[ "${suite}" != run-test ] || rows+=("abort CrashFixtureAborts")
for row in "${rows[@]}"; do
  read -r argument function <<<"${row}"
  case ${suite} in
    run-test) command=(bash "${here}/run-test.sh" "${CRASH_FIXTURE}" "${argument}") ;;
    e2e | wayland) command=(env PRISMOVA="${CRASH_FIXTURE}" bash "$(session_script "${suite}")") ;;
    *)
      echo "FAIL: no suite ${suite}" >&2
      exit 1
      ;;
  esac
  status=0
  "${command[@]}" >"${work}/output" 2>&1 || status=$?
  echo "--- ${suite}, ${argument}: status ${status}"
  grep -E "crash report|===|^ *#[0-9]+ |FAIL" "${work}/output" | head -n 20 | sed 's/^/    /'
  if [ "${status}" -eq 0 ]; then
    echo "FAIL: ${suite}, ${argument}: the test passed though its process died of a signal" >&2
    failures=$((failures + 1))
  fi
  # gdb's frames, or where a sanitizer catches the crash itself, its own (indented, with the file).
  if ! grep -q -E "^ *#[0-9]+ +(0x[0-9a-f]+ in )?(\(anonymous namespace\)::)?${function}( ?\(| /)" "${work}/output"; then
    echo "FAIL: ${suite}, ${argument}: no frame of ${function} in the output:" >&2
    cat "${work}/output" >&2
    failures=$((failures + 1))
  fi
done
[ "${failures}" -eq 0 ] || exit 1
echo "-- ${suite}: a process that died of a signal left its backtrace, and its test failed"
