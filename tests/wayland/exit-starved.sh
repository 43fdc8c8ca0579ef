#!/usr/bin/env bash
# The program ends promptly however late its threads get the processor. Qt reads the Wayland
# connection in threads of its own, and stopping them at exit used to hang where one of them had
# not yet caught up with the main loop (a read it was handed last, left pending). Here they are
# made to lag on purpose as the program ends: Qt's reading threads run at SCHED_IDLE, and from just
# before the key that ends the program until it has ended, the processor they share with the
# program's main thread is kept busy, so they get it only when nothing else wants it. It ends by
# F9 several times, each within the usual time.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"
# Before the program stopped waiting for those threads at exit, it hung in about one round of
# three here.
ROUNDS=8
for tool in taskset chrt; do
  command -v "${tool}" >/dev/null || skip "${tool} is not installed (util-linux)"
done

# The last processor this test may use: the program and the busy loop share it.
cpu=$(taskset -cp $$ | sed 's/.*[:,-] *//')
start_sway 1

# Qt names both its reading threads so: one reads for the main loop, one for frame callbacks.
starve_readers() {
  local task starved=0
  for task in "/proc/${PRISMOVA_PID}/task"/*; do
    [ "$(cat "${task}/comm" 2>/dev/null)" = WaylandEventThr ] || continue
    chrt --idle -p 0 "${task##*/}" >/dev/null || die "could not lower thread ${task##*/} to SCHED_IDLE"
    starved=$((starved + 1))
  done
  echo "${starved}"
}

main_thread_ended() { ! running "${PRISMOVA_PID}"; }

PRISMOVA_LAUNCHER=(taskset -c "${cpu}")
for round in $(seq "${ROUNDS}"); do
  clock_ms
  round_start=${REPLY}
  start_prismova_blue
  wait_until 10 window About || die "round ${round}: the About dialog did not appear"
  key Return
  wait_until 10 no_window About || die "round ${round}: Enter did not close the About dialog"
  clock_ms
  closed=${REPLY}
  starved=$(starve_readers)
  ((starved > 0)) || die "round ${round}: the program has no thread named WaylandEventThr to starve"
  # The loop looks at the program as it spins and stops once the main thread has ended. Where the
  # kernel makes that look wait on a starved thread (the threads' exit can hold a lock that
  # reading /proc/PID takes), the processor is free meanwhile: the load the test makes cannot
  # hold the program's end up, only Qt's threads can.
  taskset -c "${cpu}" bash -c "$(declare -f running); while running ${PRISMOVA_PID}; do :; done" &
  busy=$!
  STARTED_PIDS+=("${busy}")
  key F9
  clock_ms
  sent=${REPLY}
  # The program has ended once its main thread has. Its starved threads still need the processor
  # to finish dying before the process can be reaped, a wait with no deadline: the loop stops
  # first.
  wait_until 10 main_thread_ended ||
    die "round ${round}: F9 with ${starved} reading thread(s) starved: the program still runs 10 s later"
  clock_ms
  ended=${REPLY}
  kill "${busy}" 2>/dev/null || true  # ended by itself, as a rule
  wait "${busy}" 2>/dev/null || true
  EXIT_SECONDS=10 expect_exit "round ${round}, F9 with ${starved} reading thread(s) starved" 0
  clock_ms
  # Where a round's time goes, for a run that takes long.
  log "round ${round}: start to About closed $((closed - round_start)) ms, then starving and F9" \
    "$((sent - closed)) ms, then the main thread's end $((ended - sent)) ms, then reaped" \
    "$((REPLY - ended)) ms"
done
