# shellcheck shell=bash
# Sourced by the end-to-end sessions, X11 and Wayland: messages, and waits for commands and
# processes that always end with a deadline, never wait for ever.

log() { echo "-- $*"; }
die() {
  echo "FAIL: $*" >&2
  exit 1
}
now_ms() { date +%s%3N; }

# wait_until SECONDS COMMAND...: retries the command until it succeeds or the time is up.
wait_until() {
  local seconds=$1
  shift
  local deadline=$(($(now_ms) + seconds * 1000))
  until "$@" >/dev/null 2>&1; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.05
  done
}

running() { [ -e "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

# wait_exit PID SECONDS: sets EXIT_STATUS once the process has ended; fails if it has not.
wait_exit() {
  local pid=$1 seconds=$2
  local deadline=$(($(now_ms) + seconds * 1000))
  while running "${pid}"; do
    (($(now_ms) < deadline)) || die "process ${pid} still runs ${seconds} s later"
    sleep 0.05
  done
  EXIT_STATUS=0
  wait "${pid}" || EXIT_STATUS=$?
}

# stop PID: asks the process to end, and ends it after two seconds if it has not.
stop() {
  local pid=$1
  [ -n "${pid}" ] && running "${pid}" || return 0
  kill -TERM "${pid}" 2>/dev/null || true
  for _ in $(seq 40); do
    running "${pid}" || return 0
    sleep 0.05
  done
  kill -KILL "${pid}" 2>/dev/null || true
}
