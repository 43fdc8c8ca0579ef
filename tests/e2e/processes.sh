# shellcheck shell=bash
# Sourced by the end-to-end sessions, X11 and Wayland: messages, waits for commands and processes
# that always end with a deadline, never wait for ever, and what the running program has mapped.

# The tools the sessions use are Debian's, the ones scripts/install-deps.sh installs: another
# python3 first on the PATH (pyenv's) lacks their Python modules, and its shim takes seconds a
# call on a loaded machine, where the sessions call it several times a second.
PATH=/usr/bin:/bin:${PATH}

log() { echo "-- $*"; }
die() {
  echo "FAIL: $*" >&2
  exit 1
}
# skip MESSAGE: a dependency the test needs is missing. CTest counts status 77 as a skip; under
# CI=true nothing may skip, so it is a failure there.
skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $* (under CI=true a missing dependency fails the test)" >&2
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}

# The polling loops below run several times a second in every session, four sessions at a time:
# they keep time and pause with bash's own means, so that a turn starts no process but the check.
# clock_ms: REPLY is the time in ms. pause SECONDS: waits on a pipe that nothing writes to.
clock_ms() {
  local now=${EPOCHREALTIME/[.,]/}
  REPLY=$((now / 1000))
}
# now_ms: the same time, printed.
now_ms() {
  clock_ms
  echo "${REPLY}"
}
exec {PAUSE_FD}<> <(:)
pause() { read -r -t "$1" -u "${PAUSE_FD}" || true; }

# wait_until SECONDS COMMAND...: retries the command until it succeeds or the time is up, every
# POLL_SECONDS (a session whose checks cost more than an X probe polls less often).
POLL_SECONDS=${POLL_SECONDS:-0.05}
wait_until() {
  local seconds=$1 deadline
  shift
  clock_ms
  deadline=$((REPLY + seconds * 1000))
  until "$@" >/dev/null 2>&1; do
    clock_ms
    ((REPLY < deadline)) || return 1
    pause "${POLL_SECONDS}"
  done
}

# value_is EXPECTED COMMAND...: the command prints EXPECTED. For wait_until, which runs it anew on
# each look; a "$(...)" among wait_until's arguments is read once, before the wait begins.
value_is() { [ "$("${@:2}")" = "$1" ]; }

# nothing_happens_for SECONDS: the one wait that is no synchronisation: it gives the program the
# time in which something must NOT happen (a colour that steps by itself, a menu that opens, a
# wake-up), for the checks that follow to prove that it did not.
nothing_happens_for() { sleep "$1"; }

# running PID: the process is there and not a zombie. (The status is returned by value: a bare
# return in a function that an EXIT trap calls returns the status the script exited with.)
running() {
  local key value
  [ -e "/proc/$1" ] || return 1
  while read -r key value _; do
    [ "${key}" = State: ] || continue
    [ "${value}" != Z ] && return 0
    return 1
  done 2>/dev/null <"/proc/$1/status"
  return 1
}

# wait_exit PID SECONDS: sets EXIT_STATUS once the process has ended; fails if it has not.
wait_exit() {
  local pid=$1 seconds=$2 deadline
  clock_ms
  deadline=$((REPLY + seconds * 1000))
  while running "${pid}"; do
    clock_ms
    ((REPLY < deadline)) || die "process ${pid} still runs ${seconds} s later"
    pause 0.05
  done
  EXIT_STATUS=0
  wait "${pid}" || EXIT_STATUS=$?
}

# stop PID: asks the process to end, and ends it after two seconds if it has not.
stop() {
  local pid=$1 turn
  [ -n "${pid}" ] && running "${pid}" || return 0
  kill -TERM "${pid}" 2>/dev/null || true
  for ((turn = 0; turn < 40; turn++)); do
    running "${pid}" || return 0
    pause 0.05
  done
  kill -KILL "${pid}" 2>/dev/null || true
}

# The program under test is PRISMOVA_PID, its stderr PRISMOVA_STDERR; EXIT_SECONDS is how long a
# session gives it to end.

# A sanitizer build reports a crash or a leak on stderr and exits with a status of its own.
no_sanitizer_report() {
  ! grep -E 'ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:' \
    "${PRISMOVA_STDERR:?}" || die "$1: the sanitizer reported a fault"
}

# expect_exit WHAT STATUS: the program ends, with that status and no sanitizer report. After
# SIGTERM or SIGINT the program ends by the signal itself once it has cleaned up (128 + signal).
expect_exit() {
  local what=$1 expected=$2
  wait_exit "${PRISMOVA_PID}" "${EXIT_SECONDS:-10}"
  no_sanitizer_report "${what}"
  if [ "${EXIT_STATUS}" -ne "${expected}" ]; then
    # A death by a signal shows its backtrace, where the session keeps cores (crash-report.sh).
    ! declare -F crash_status >/dev/null || crash_status "${EXIT_STATUS}" "${what}: the program" || true
    die "${what}: exit status ${EXIT_STATUS}, expected ${expected}"
  fi
  log "${what}: the process ended with status ${EXIT_STATUS}"
}

# no_image_plugins WHEN: the running program has mapped none of Qt's image format plugins. Its
# pictures are PNG files that Qt reads itself; Qt left to find their format loads every plugin
# installed to ask it, and keeps them mapped with their codec libraries. Qt Gui ships some in
# the folder beside its platform plugins, so there are always some to load.
no_image_plugins() {
  local platform folder mapped
  platform=$(grep -m 1 -oE '/[^ ]*/platforms/libq[^/ ]*\.so$' "/proc/${PRISMOVA_PID}/maps") ||
    die "$1: the program has mapped no platform plugin of Qt's"
  folder=${platform%/platforms/*}/imageformats
  compgen -G "${folder}/*.so" >/dev/null || die "$1: ${folder} holds no plugin to check against"
  mapped=$(grep -oE '/[^ ]*/imageformats/[^/ ]*$' "/proc/${PRISMOVA_PID}/maps" | sort -u) || true
  [ -z "${mapped}" ] ||
    die "$1: the program has mapped image format plugins: $(tr '\n' ' ' <<<"${mapped}")"
  log "$1: none of the plugins in ${folder} is mapped"
}
