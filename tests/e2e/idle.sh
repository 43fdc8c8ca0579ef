#!/usr/bin/env bash
# With the dialog closed and no input the program sleeps: over 10 s none of its threads runs.
# On failure strace shows what woke it.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

# cpu_ticks PID: user and system ticks of the whole process.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  read -ra fields <<<"${stat##*) }"
  echo $((fields[11] + fields[12]))
}

# wakeups PID: context switches of all its threads, one line per thread.
wakeups() {
  for task in "/proc/$1/task/"*; do
    echo "${task##*/} $(sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "${task}/status")"
  done
}

# quiet_for SECONDS: no thread of the program ran over that time.
quiet_for() {
  local ticks threads
  ticks=$(cpu_ticks "${PRISMOVA_PID}")
  threads=$(wakeups "${PRISMOVA_PID}")
  nothing_happens_for "$1"
  [ "$(cpu_ticks "${PRISMOVA_PID}")" = "${ticks}" ] && [ "$(wakeups "${PRISMOVA_PID}")" = "${threads}" ]
}

start_x
start_prismova_blue
close_startup_dialog
# The closing dialog's last repaints and the window manager's last events done: a first quiet
# half second.
wait_until 10 quiet_for 0.5 || die "the program did not go quiet within 10 s of the dialog closing"

ticks_before=$(cpu_ticks "${PRISMOVA_PID}")
wakeups_before=$(wakeups "${PRISMOVA_PID}")
nothing_happens_for 10
ticks=$(($(cpu_ticks "${PRISMOVA_PID}") - ticks_before))
wakeups_after=$(wakeups "${PRISMOVA_PID}")
log "over 10 s idle: ${ticks} CPU ticks; context switches per thread before and after:"
paste <(echo "${wakeups_before}") <(echo "${wakeups_after}")
if [ "${ticks}" -ne 0 ] || [ "${wakeups_before}" != "${wakeups_after}" ]; then
  if command -v strace >/dev/null; then
    timeout 5 strace -f -tt -e trace=poll,ppoll,epoll_wait,select,pselect6,timerfd_settime,futex \
      -p "${PRISMOVA_PID}" 2>&1 | tail -n 40 || true
  fi
  die "the idle program woke up"
fi
