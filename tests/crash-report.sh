# shellcheck shell=bash
# Sourced by the end-to-end sessions (X11 and Wayland) and by run-test.sh, which CTest runs the
# test programs through: a process they start that dies of a signal leaves a core in a folder of
# its own, and its backtrace is printed (gdb) before the test fails. The kernel writes a core into
# the dying process's working folder when core_pattern is a plain file name ("core"): each process
# starts in a folder of its own that its user may write, so that cores never mix.

CRASH_DIR=
CRASH_OWNER=
# "PID BINARY FOLDER" for each process started with a folder of its own.
CRASH_WATCHED=()

crash_say() { echo "crash report: $*" >&2; }

# crash_session DIR [UID]: cores for every process started from here on, each in a folder under
# DIR (owned by UID, the user the processes run as). Says so where the kernel sends cores
# elsewhere: a crash then leaves no backtrace, and under CI=true that fails.
crash_session() {
  CRASH_DIR=$1
  CRASH_OWNER=${2:-}
  mkdir -p "${CRASH_DIR}"
  chmod 0711 "${CRASH_DIR}"
  ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)"
  local pattern problem=
  pattern=$(cat /proc/sys/kernel/core_pattern 2>/dev/null || echo '?')
  if [[ ${pattern} == '|'* ]]; then
    problem="the kernel hands cores to a program (core_pattern '${pattern}': systemd-coredump or apport), not to the crashing process's folder"
  elif [[ ${pattern} == */* || ${pattern} == '?' ]]; then
    problem="the kernel writes cores to '${pattern}', not into the crashing process's folder"
  elif [ "$(ulimit -c)" = 0 ]; then
    problem="the hard limit on core size is 0"
  fi
  [ -n "${problem}" ] || return 0
  if [ "${CI:-}" = true ]; then
    crash_say "FAIL: ${problem}: a crash would leave no backtrace (set kernel.core_pattern=core)"
    exit 1
  fi
  crash_say "${problem}: a crash will leave no backtrace here (sysctl kernel.core_pattern=core changes that)"
}

# crash_cwd NAME: CRASH_CWD becomes a new, empty folder for one process, writable by its user.
crash_cwd() {
  CRASH_CWD=$(mktemp -d "${CRASH_DIR:?crash_session first}/${1##*/}.XXXXXX")
  chmod 0755 "${CRASH_CWD}"
  [ -z "${CRASH_OWNER}" ] || chown "${CRASH_OWNER}" "${CRASH_CWD}"
}

# crash_watch PID BINARY: the process started in CRASH_CWD runs BINARY; crash_reports looks for
# its core.
crash_watch() { CRASH_WATCHED+=("$1 $2 ${CRASH_CWD}"); }

# crash_reports: prints the backtrace of every core that a watched process left; fails if there
# was one. A core once reported is removed, so that a later call reports only new ones.
crash_reports() {
  local entry pid binary folder core found=0
  for entry in "${CRASH_WATCHED[@]}"; do
    read -r pid binary folder <<<"${entry}"
    for core in "${folder}"/core*; do
      [ -f "${core}" ] || continue
      found=1
      crash_backtrace "${binary}" "${core}" "process ${pid}"
      rm -f "${core}"
    done
  done
  return "${found}"
}

# crash_backtrace BINARY CORE WHAT: every thread's backtrace from the core.
crash_backtrace() {
  echo "=== $3 ($1) died of a signal; its core's backtrace:" >&2
  if ! command -v gdb >/dev/null; then
    crash_say "gdb is not installed (package gdb): no backtrace of $2"
    [ "${CI:-}" != true ] || crash_say "FAIL: under CI=true gdb may not be missing"
    return 0
  fi
  timeout 120 gdb -batch -nx -ex 'set pagination off' -ex 'thread apply all bt' "$1" "$2" 2>&1 |
    grep -v -E '^\[(New LWP|Thread debugging)|^warning: (Can.t|Could not|Unable)' >&2 || true
}

# crash_status STATUS WHAT: a status above 128 is a death by that signal: the backtraces of the
# cores left are printed. Fails where a process died of a signal.
crash_status() {
  ((${1} > 128)) || return 0
  crash_say "$2 ended by signal $(($1 - 128)) ($(kill -l $(($1 - 128)) 2>/dev/null || echo '?'))"
  crash_reports || true
  return 1
}
