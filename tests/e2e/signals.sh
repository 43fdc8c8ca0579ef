#!/usr/bin/env bash
# SIGTERM and SIGINT, in the test window and in the modal dialog, end the program in order: it
# destroys its windows, closes its display connection, and only then raises the signal again
# on itself, so whoever started it sees it ended by that signal. The signal's default action
# alone would end it with the same status, so strace shows what happens in between.
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"
command -v strace >/dev/null || die "strace is not installed"

# Starts the program under strace and waits for its blue screen. Its session has no D-Bus, so
# it starts no bus of its own that strace would follow and wait for.
start_traced() {
  local trace=$1
  rm -f "${E2E_WORK}/pid"
  env --default-signal=INT,QUIT DBUS_SESSION_BUS_ADDRESS="unix:path=${E2E_WORK}/no-bus" \
    strace -f -qq -xx -s 1048576 -o "${trace}" \
    -e trace=connect,close,write,writev,sendmsg,kill,tkill,tgkill -- \
    sh -c 'echo $$ >"$0" && exec "$1"' "${E2E_WORK}/pid" "${PRISMOVA}" \
    >"${E2E_WORK}/prismova-stdout.log" 2>"${E2E_WORK}/prismova-stderr.log" &
  TRACER_PID=$!
  wait_until 10 test -s "${E2E_WORK}/pid" || die "the program did not start under strace"
  PRISMOVA_PID=$(cat "${E2E_WORK}/pid")
  # On a failure the program is stopped first, in order, then strace.
  STARTED_PIDS+=("${PRISMOVA_PID}" "${TRACER_PID}")
  # strace stops every thread at every system call: give the start time on a busy machine.
  xp wait-screen 0 0 255 30000 >/dev/null || die "the screen did not turn blue"
}

# Reads a trace and prints, with the trace's line numbers: where the signal came from outside
# ("arrived", in whichever thread took it), each window the main thread destroyed after that
# ("destroyed ID"), where it closed the X connection ("closed"), where it sent the signal to
# itself ("raised"), and where the process was killed by it ("killed"). A call that another
# thread interrupts is logged as "call(... <unfinished ...>", its result on a later line.
read_trace() {
  X_SOCKET=${x_socket_hex} awk -v sig="$1" -v pid="${PRISMOVA_PID}" '
    BEGIN {
      for (i = 0; i < 256; i++) hex[sprintf("%02x", i)] = i
      socket = ENVIRON["X_SOCKET"]
      end = "(\\)| <unfinished)"
    }
    {
      tid = $1
      call = $0
      sub(/^[0-9]+ +/, "", call)
    }
    !arrived && index(call, "--- " sig " {si_signo=" sig ", si_code=SI_USER,") == 1 {
      arrived = NR; print "arrived", NR
    }
    tid != pid { next }
    !arrived && call ~ "^connect\\([0-9]+, \\{sa_family=AF_UNIX, sun_path=@?\"" socket "\"\\}" {
      fd = call; sub(/^connect\(/, "", fd); sub(/,.*/, "", fd)
    }
    # Each X request: opcode, a byte, its length in 4-byte units, then for DestroyWindow (4)
    # the window.
    arrived && !closed && fd != "" && call ~ "^(writev|sendmsg|write)\\(" fd "," {
      line = call; n = 0
      while (match(line, /"(\\x[0-9a-f][0-9a-f])*"/)) {
        data = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, RSTART + RLENGTH)
        for (k = 1; k <= length(data); k += 4) bytes[n++] = hex[substr(data, k + 2, 2)]
      }
      for (i = 0; i + 3 < n;) {
        words = bytes[i + 2] + 256 * bytes[i + 3]
        if (words == 0) words = bytes[i + 4] + 256 * (bytes[i + 5] + 256 * bytes[i + 6])
        if (bytes[i] == 4)
          printf "destroyed 0x%x %d\n",
            bytes[i + 4] + 256 * (bytes[i + 5] + 256 * (bytes[i + 6] + 256 * bytes[i + 7])), NR
        i += 4 * (words > 0 ? words : 1)
      }
    }
    arrived && !closed && fd != "" && call ~ "^close\\(" fd end { closed = NR; print "closed", NR }
    closed && !raised && call ~ "^(tgkill\\(" pid ", [0-9]+|tkill\\([0-9]+|kill\\(" pid "), " sig end {
      raised = NR; print "raised", NR
    }
    call == "+++ killed by " sig " +++" { print "killed", NR }
  ' "$2"
}

trace_line() { awk -v key="$1" '$1 == key { print $NF; exit }' <<<"${summary}"; }

# Fails with what the program did from the signal on, each line cut short.
trace_die() {
  echo "== the trace from SIG${signal} on" >&2
  tail -n "+${arrived:-1}" "${trace}" | cut -c1-100 | tail -n 25 >&2
  die "${what}: $1"
}

start_x
# The path of the display's socket as strace -xx prints it, as a pattern: \\x2f\\x74...
x_socket_hex=$(printf '/tmp/.X11-unix/X%s' "${DISPLAY#:}" | od -An -v -tx1 | tr -d ' \n' |
  sed 's/../\\\\x&/g')

row_number=0
for row in "TERM 15 window" "INT 2 dialog" "TERM 15 dialog" "INT 2 window"; do
  read -r signal number state <<<"${row}"
  what="SIG${signal} in the ${state}"
  row_number=$((row_number + 1))
  trace=${E2E_WORK}/strace-${row_number}.trace
  start_traced "${trace}"
  windows=("$(xp find-window "Kelvador Prismova")")
  if [ "${state}" = dialog ]; then
    windows+=("$(xp wait-window About 15000 >/dev/null && xp find-window About)") ||
      die "the About dialog did not appear"
  fi

  kill -"${signal}" "${PRISMOVA_PID}"
  sent=$(now_ms)
  wait_exit "${TRACER_PID}" 10
  STARTED_PIDS=()  # both have ended: their numbers may go to other processes now
  log "${what}: ended $(($(now_ms) - sent)) ms later, status ${EXIT_STATUS}"
  no_sanitizer_report "${what}"
  # strace ends the way the program did, so this is the status its parent saw.
  [ "${EXIT_STATUS}" -eq $((128 + number)) ] ||
    die "${what}: exit status ${EXIT_STATUS}, expected $((128 + number)) (killed by the signal)"

  summary=$(read_trace "SIG${signal}" "${trace}")
  arrived=$(trace_line arrived)
  closed=$(trace_line closed)
  raised=$(trace_line raised)
  killed=$(trace_line killed)
  [ -n "${arrived}" ] || trace_die "the trace shows no SIG${signal} from outside"
  [ -n "${killed}" ] || trace_die "the trace does not end with the program killed by SIG${signal}"
  for window in "${windows[@]}"; do
    destroyed=$(awk -v id="${window}" '$1 == "destroyed" && $2 == id { print $3; exit }' \
      <<<"${summary}")
    [ -n "${destroyed}" ] || trace_die "window ${window} was not destroyed after the signal"
  done
  [ -n "${closed}" ] || trace_die "the display connection was not closed after the signal"
  [ -n "${raised}" ] ||
    trace_die "the program did not raise SIG${signal} on itself after closing the display"
  ((arrived < closed && closed < raised && raised < killed)) ||
    trace_die "out of order: arrived ${arrived}, closed ${closed}, raised ${raised}, killed ${killed}"
  log "${what}: destroyed ${windows[*]}, closed the display, raised SIG${signal}, ended by it"
done
