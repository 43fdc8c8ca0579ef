# shellcheck shell=bash
# Sourced by every Wayland end-to-end script: a private Wayland session run by an unprivileged
# user, the program under test as its native Wayland client, and the helpers the journeys share.
# The desktop is WL_DESKTOP (sway unless a script sets another before sourcing this); its adapter,
# WL_DESKTOP.sh beside this file, says how to start it, read its state and send it input.
# Everything waits with a deadline and everything started here is stopped on exit. The
# environment comes from CTest: PRISMOVA, VIRTUAL_POINTER (or VIRTUAL_POINTER_MISSING),
# QT_PLUGIN_DIR, PRISMOVA_ARTEFACTS.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../e2e/processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/processes.sh"
# shellcheck source=SCRIPTDIR/../crash-report.sh
source "$(dirname "${BASH_SOURCE[0]}")/../crash-report.sh"
# Each poll asks the compositor or takes a screenshot: a few times a second is enough.
POLL_SECONDS=0.2
EXIT_SECONDS=10

: "${PRISMOVA:?}" "${PRISMOVA_ARTEFACTS:?}"
WL_DESKTOP=${WL_DESKTOP:-sway}
WL_NAME=${WL_NAME:-$(basename "$0" .sh)}
WL_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ -e "${WL_TOOLS}/${WL_DESKTOP}.sh" ] || die "no adapter for the desktop '${WL_DESKTOP}'"
OUTPUT_WIDTH=1024
OUTPUT_HEIGHT=640
# Outputs' backgrounds: none of them is one of the program's six colours.
BACKGROUND_1=(128 128 128)
BACKGROUND_2=(64 64 64)
TEST_WINDOW="Kelvador Prismova"
# The program's colours in the order a click steps through them, from the first.
COLOURS=("0 0 255 blue" "255 0 0 red" "255 255 0 yellow" "0 128 0 green" "0 0 0 black"
  "255 255 255 white")

# An adapter (WL_DESKTOP.sh) starts its compositor with start_desktop (setting COMPOSITOR_PID,
# and DESKTOP_PIDS for the daemons its session needs) and gives: key NAME, keys NAME...,
# click X Y [BUTTON], pointer_to X Y, window TITLE [KEY] (output, frame, fullscreen among
# others; client where the compositor draws the frame), no_window TITLE, focused_window,
# monitor_rect OUTPUT, take_shot OUTPUT and screenshot NAME, with outputs named as that compositor
# names them. It states how the desktop differs, as DESKTOP_* properties: the journey's output
# and the other one, the background behind the program, whether it draws title bars, whether the
# test window shows a frame as an ordinary window first, whether the keyboard comes back late
# after a dialog closes, and where it places a dialog.
for tool in python3 setpriv; do
  command -v "${tool}" >/dev/null || skip "${tool} is not installed"
done
[ -e "${QT_PLUGIN_DIR:-}/platforms/libqwayland-generic.so" ] ||
  skip "Qt's Wayland platform plugin is not installed (qt6-wayland)"

# sway refuses to run as root: the whole session runs as an unprivileged user then.
if [ "$(id -u)" -eq 0 ]; then
  SESSION_UID=65534
  SESSION_GID=65534
  AS_USER=(setpriv --reuid="${SESSION_UID}" --regid="${SESSION_GID}" --clear-groups --)
else
  SESSION_UID=$(id -u)
  SESSION_GID=$(id -g)
  AS_USER=()
fi

# The script's own output, for the end of a session that a signal cut short inside a command
# whose output goes elsewhere.
exec 3>&1 4>&2
# The compositor, and the daemons its session needs (stopped after it, with their children).
COMPOSITOR_PID=
DESKTOP_PIDS=()
WATCHDOG_PID=
WL_WORK=
PRISMOVA_PID=
STARTED_PIDS=()
LATER_FAILURES=()

# start_state_server SCRIPT: the desktop's state script (gnome_state.py, sway_state.py,
# weston_state.py), one for the whole session, as the session's user (see state_server.py); its
# errors go to state.log. ask_state asks it.
start_state_server() {
  install -m 0644 "${WL_TOOLS}/state_server.py" "${WL_TOOLS}/$1" "${WL_WORK}/bin/"
  mkfifo -m 0600 "${WL_WORK}/state-requests" "${WL_WORK}/state-answers"
  "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" python3 "${WL_WORK}/bin/$1" \
    <"${WL_WORK}/state-requests" >"${WL_WORK}/state-answers" 2>"${WL_WORK}/state.log" &
  STARTED_PIDS+=($!)
  STATE_SERVER=$1
  # Opened for reading and writing, neither end waits for the other to open.
  exec {STATE_REQUESTS}<>"${WL_WORK}/state-requests" {STATE_ANSWERS}<>"${WL_WORK}/state-answers"
}

# ask_state COMMAND...: asks the session's state server and gives its answer and status. Each
# request carries an id of its own, so an answer that came too late for an earlier request (given
# up after 20 s) is passed over, not taken for this one's.
ask_state() {
  local id=${BASHPID}.${EPOCHREALTIME} line lines=() deadline status
  (IFS=$'\t' && printf '%s\n' "${id}"$'\t'"$*") >&"${STATE_REQUESTS}"
  clock_ms
  deadline=$((REPLY + 20000))
  while IFS= read -r -t 20 -u "${STATE_ANSWERS}" line; do
    case ${line} in
      $'\x04 '"${id} "*)
        status=${line##* }
        for line in "${lines[@]}"; do
          if [[ ${line} == $'\x15'* ]]; then echo "${line:1}" >&2; else echo "${line}"; fi
        done
        return "${status}"
        ;;
      $'\x04 '*) lines=() ;;
      *) lines+=("${line}") ;;
    esac
    clock_ms
    ((REPLY < deadline)) || break
  done
  echo "${STATE_SERVER} did not answer: ${*}" >&2
  return 1
}

# spawn LOG COMMAND...: starts the command in the background as the session's user, in a folder
# of its own where a core can land; SPAWNED is its process id (setpriv and env exec it, so the id
# is the command's own).
spawn() {
  local log_file=$1 program
  shift
  # The command comes after the variables it is given.
  for program in "$@"; do [[ ${program} == *=* ]] || break; done
  crash_cwd "${program}"
  (cd "${CRASH_CWD}" && exec "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" "$@") >"${log_file}" 2>&1 &
  SPAWNED=$!
  crash_watch "${SPAWNED}" "$(command -v "${program}" || echo "${program}")"
  STARTED_PIDS+=("${SPAWNED}")
}

# The whole compositor can stall only so long; these never wait for ever.
# A command of the session user, in the session's environment (nested compositors' adapters).
as_session() { timeout 15 "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" "$@"; }
test_fails() { ! "$@"; }
# start_xvfb WIDTH HEIGHT: a private X server for a nested compositor; DISPLAY names it.
start_xvfb() {
  spawn "${WL_WORK}/xvfb.log" Xvfb -displayfd 1 -screen 0 "$1x$2x24" -nolisten tcp -nolisten unix
  DESKTOP_PIDS=("${SPAWNED}" "${DESKTOP_PIDS[@]}")
  unset 'STARTED_PIDS[-1]'
  wait_until 10 grep -q -x '[0-9]*' "${WL_WORK}/xvfb.log" || die "Xvfb did not start: $(cat "${WL_WORK}/xvfb.log")"
  SESSION_ENV+=(DISPLAY=":$(grep -m 1 -x '[0-9]*' "${WL_WORK}/xvfb.log")")
}

children_of() { ps -o pid= --ppid "$1" || true; }
session_leftovers() {
  local pid
  for pid in $(ps -o pid= -u "${SESSION_UID}" || true); do
    tr '\0' '\n' 2>/dev/null <"/proc/${pid}/environ" |
      grep -q -x -F "XDG_RUNTIME_DIR=${WL_WORK}/runtime" && echo "${pid}"
  done
  return 0
}

# later MESSAGE: a failed check after which the journey can still go on; the test fails at the end.
later() {
  echo "FAIL: $*" >&2
  LATER_FAILURES+=("$*")
}

# What a failed journey's last steps looked like to the program: the keys and windows in its
# protocol log (where it keeps one), and where each of its threads waits if it is still there.
failure_context() {
  if grep -q -m 1 -E '^\[ *[0-9.]+\] ' "${PRISMOVA_STDERR}" 2>/dev/null; then
    echo "== the program's last keys and windows (protocol log)"
    grep -E 'wl_keyboard#[0-9]+\.(enter|leave|key|keymap)\(|xdg_(toplevel|popup)#[0-9]+\.destroy\(|set_title\(' \
      "${PRISMOVA_STDERR}" | tail -n 40
  fi
  [ -n "${PRISMOVA_PID:-}" ] && running "${PRISMOVA_PID}" || return 0
  echo "== the program's threads (state, wait channel)"
  local task
  for task in /proc/"${PRISMOVA_PID}"/task/*; do
    echo "$(cat "${task}/comm" 2>/dev/null): $(awk '{ print $3 }' "${task}/stat" 2>/dev/null)" \
      "$(cat "${task}/wchan" 2>/dev/null)"
  done
}

cleanup() {
  local status=$?
  set +e
  # With CTest interrupted, what reads our output may be gone: a write must not end the cleanup.
  trap '' PIPE
  exec 1>&3 2>&4
  if [ "${status}" -eq 0 ] && [ "${#LATER_FAILURES[@]}" -gt 0 ]; then
    status=1
    echo "FAIL: ${#LATER_FAILURES[@]} check(s) failed:" >&2
    printf '  %s\n' "${LATER_FAILURES[@]}" >&2
  fi
  if [ "${status}" -ne 0 ] && [ "${status}" -ne 77 ]; then
    [ -n "${COMPOSITOR_PID}" ] && running "${COMPOSITOR_PID}" && screenshot "wayland-${WL_NAME}-failure"
    for log_file in "${WL_WORK:-/nonexistent}"/*.log; do
      [ -s "${log_file}" ] || continue
      echo "== ${log_file##*/}"
      grep -v -E '^\[ *[0-9.]+\] ' "${log_file}" | tail -n 20
    done
    failure_context
  fi
  # A process of the session that a signal ended (the compositor, a helper) left a core.
  crash_reports || status=1
  local helpers=()
  [ -n "${COMPOSITOR_PID}" ] && mapfile -t helpers < <(children_of "${COMPOSITOR_PID}")
  # The compositor's own helpers (swaybg) first, while it is there to reap them.
  for pid in "${STARTED_PIDS[@]}" "${helpers[@]}"; do stop "${pid}"; done
  stop "${COMPOSITOR_PID}"
  # What a bus daemon started for the session (gnome-shell's services) before the daemon.
  for pid in "${DESKTOP_PIDS[@]}"; do
    for helper in $(children_of "${pid}"); do stop "${helper}"; done
    stop "${pid}"
  done
  # Whatever the session's programs started and left behind (a desktop's daemons that detach):
  # the processes of the session's user that run in this session's runtime folder.
  [ -z "${WL_WORK}" ] || for pid in $(session_leftovers); do stop "${pid}"; done
  [ -z "${WATCHDOG_PID}" ] ||
    for pid in $(children_of "${WATCHDOG_PID}") "${WATCHDOG_PID}"; do stop "${pid}"; done
  wait 2>/dev/null
  # PRISMOVA_KEEP_SESSION=1 keeps the logs (the program's protocol log among them) to read.
  if [ -z "${WL_WORK}" ]; then
    :
  elif [ "${PRISMOVA_KEEP_SESSION:-0}" = 1 ]; then
    echo "-- session kept in ${WL_WORK}"
  else
    rm -rf "${WL_WORK}"
  fi
  exit "${status}"
}
trap cleanup EXIT
trap 'trap "" PIPE; echo "FAIL: stopped by SIGTERM" >&4; exit 143' TERM
trap 'exit 130' INT
# CTest ends a test that outlives its TIMEOUT with SIGKILL, which leaves nothing a chance to
# clean up: the session ends itself a little before that.
# Its sleep holds none of the script's output: CTest waits for that to close.
sleep "${PRISMOVA_SESSION_SECONDS:-540}" >/dev/null 2>&1 3>&- 4>&- && kill -TERM $$ &
WATCHDOG_PID=$!

# The session's folder: traversable by the session's user, readable only where it must be. The
# build tree may sit under folders that user cannot enter, so the binaries are copied here.
WL_WORK=$(mktemp -d /tmp/prismova-wayland-"${WL_NAME}".XXXXXX)
chmod 0711 "${WL_WORK}"
mkdir -m 0700 "${WL_WORK}/runtime" "${WL_WORK}/home"
mkdir -m 0755 "${WL_WORK}/bin"
PRISMOVA_STDERR=${WL_WORK}/prismova-stderr.log
chown "${SESSION_UID}:${SESSION_GID}" "${WL_WORK}/runtime" "${WL_WORK}/home"
install -m 0755 "${PRISMOVA}" "${WL_WORK}/bin/prismova"
mkdir -p "${PRISMOVA_ARTEFACTS}"
rm -f "${PRISMOVA_ARTEFACTS}/wayland-${WL_NAME}"[.-]*
# A process of the session that dies of a signal leaves a core in a folder of its own here.
crash_session "${WL_WORK}/cores" "${SESSION_UID}"

# The session's environment: nothing from ours but the sanitizers' settings.
SESSION_ENV=(PATH=/usr/local/bin:/usr/bin:/bin HOME="${WL_WORK}/home" LANG=C.UTF-8
  XDG_RUNTIME_DIR="${WL_WORK}/runtime")
for variable in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  value=${!variable:-}
  [ -n "${value}" ] || continue
  if [[ ${value} =~ suppressions=([^:]+) ]]; then
    # Qt's Wayland plugin has leaks of its own that the X11 sessions never meet.
    cat "${BASH_REMATCH[1]}" "${WL_TOOLS}/lsan.supp" >"${WL_WORK}/bin/${variable}.supp"
    chmod 0644 "${WL_WORK}/bin/${variable}.supp"
    value=${value/${BASH_REMATCH[1]}/${WL_WORK}/bin/${variable}.supp}
  fi
  SESSION_ENV+=("${variable}=${value}")
done

hex() { printf '#%02x%02x%02x' "$@"; }

# start_prismova [--protocol-log]: the program as a Wayland client; with --protocol-log, for the
# tests that read it (protocol), its protocol log on its stderr. PRISMOVA_LAUNCHER, a command that
# execs its arguments (taskset), runs it.
PRISMOVA_LAUNCHER=()
start_prismova() {
  local stderr=${PRISMOVA_STDERR} debug=()
  [ "${1:-}" != --protocol-log ] || debug=(WAYLAND_DEBUG=1)
  [ ! -e "${stderr}" ] || mv "${stderr}" "${WL_WORK}/prismova-stderr-$(now_ms).log"
  crash_cwd prismova
  # A background job of a script ignores SIGINT; the program gets what a terminal would give it.
  (cd "${CRASH_CWD}" && exec "${AS_USER[@]}" env -i --default-signal=INT,QUIT "${SESSION_ENV[@]}" \
    QT_QPA_PLATFORM=wayland "${debug[@]}" "${PRISMOVA_LAUNCHER[@]}" "${WL_WORK}/bin/prismova") \
    >"${WL_WORK}/prismova-stdout.log" 2>"${stderr}" &
  PRISMOVA_PID=$!
  crash_watch "${PRISMOVA_PID}" "${WL_WORK}/bin/prismova"
  STARTED_PIDS+=("${PRISMOVA_PID}")
}

focus_is() { [ "$(focused_window)" = "$1" ]; }
# The window in front has the keyboard: the About dialog once it is open, the test window before
# (and always, on a desktop that gives a full-screen window's dialog no keyboard).
focus_in_front() {
  if no_window About || [ "${DESKTOP_DIALOG_TAKES_KEYBOARD}" = 0 ]; then
    focus_is "${TEST_WINDOW}"
  else
    focus_is About
  fi
}

# Starts the program and waits until its window covers its output in blue (round the About
# dialog, which may be open already on a slow machine) and one of its windows has the focus.
start_prismova_blue() {
  start_prismova "$@"
  wait_until 30 window "${TEST_WINDOW}" || die "no window titled \"${TEST_WINDOW}\" appeared"
  local output
  output=$(window "${TEST_WINDOW}" output)
  wait_until 30 output_shows "${output}" 0 0 255 || die "${output} did not turn wholly blue: ${LAST_DIFF}"
  wait_until 10 focus_in_program || die "neither of the program's windows got the focus: $(focused_window) has it"
}
focus_in_program() { focus_is "${TEST_WINDOW}" || focus_is About; }

# output_shows OUTPUT R G B: every pixel of the output has that colour but where the About
# dialog is, if it is open there.
output_shows() {
  local frame
  frame=$(dialog_frame_on "$1")
  # shellcheck disable=SC2086 # the frame is four numbers or none
  output_is "$@" ${frame}
}

# dialog_frame_on OUTPUT: the About dialog's frame in the output's pixels, if it is open there.
dialog_frame_on() {
  local x y w h left top
  [ "$(window About output 2>/dev/null)" = "$1" ] || return 0
  read -r x y w h <<<"$(window About frame)"
  read -r left top _ <<<"$(monitor_rect "$1")"
  echo "$((x - left)) $((y - top)) ${w} ${h}"
}

# output_is OUTPUT R G B [X Y W H]...: every pixel of the output has that colour, but those in the
# rectangles and the pointer's (LAST_DIFF says what differs); shot_is checks the same shot again.
# shellcheck disable=SC2046 # the pointer's box is four numbers or none
output_is() { take_shot "$1" && shot_is "${@:2}" $(pointer_box "$1"); }
shot_is() { LAST_DIFF=$(python3 "${WL_TOOLS}/ppm.py" is "${WL_WORK}/shot.ppm" "$@"); }
LAST_DIFF=
# pointer_box OUTPUT: where a compositor that draws its cursor into the shots has it (weston);
# the others leave it out.
pointer_box() { :; }

# no_gl_stack WHEN: the running program has mapped no GL driver: no EGL vendor library, no Mesa
# DRI driver, no LLVM, no GBM. It draws with the raster engine alone. (libEGL.so.1 itself is
# glvnd's small dispatcher, which Debian's Qt Gui links, on X11 too: it loads a vendor library
# only once something asks for EGL.)
no_gl_stack() {
  local mapped
  mapped=$(grep -oE '/[^ ]*(libEGL_[^/ ]*|libGLX_[^/ ]*|_dri\.so|libLLVM[^/ ]*|libgbm[^/ ]*|libglapi[^/ ]*)$' \
    "/proc/${PRISMOVA_PID}/maps" | sort -u) || true
  [ -z "${mapped}" ] || die "$1: the program has mapped the GL stack: $(tr '\n' ' ' <<<"${mapped}")"
  log "$1: no GL library mapped"
}

# first_frame OUTPUT STARTED: every shot of the output from the program's start until it is
# wholly blue shows the bare background (DESKTOP_BACKGROUND), or blue round the About dialog on
# a slow machine: no small window, no part covered, no other colour on the way. Where the desktop
# shows the window for a frame as an ordinary window first (GNOME), background and blue may mix.
first_frame() {
  local output=$1 started=$2 shots=0 background dialog
  background=$(IFS=,; echo "${DESKTOP_BACKGROUND[*]}")
  while :; do
    take_shot "${output}" || die "no shot of ${output}"
    dialog=$(dialog_frame_on "${output}")
    # shellcheck disable=SC2046,SC2086 # the frame and the pointer's box are four numbers or none
    if shot_is 0 0 255 ${dialog} $(pointer_box "${output}"); then
      [ -z "${dialog}" ] || log "the first shot past the background is blue round the About dialog"
      break
    fi
    # shellcheck disable=SC2046 # the pointer's box is four numbers or none
    if ! shot_is "${DESKTOP_BACKGROUND[@]}" $(pointer_box "${output}"); then
      if [ "${DESKTOP_FIRST_FRAME_ORDINARY}" = 1 ]; then
        python3 "${WL_TOOLS}/ppm.py" only "${WL_WORK}/shot.ppm" 0,0,255 "${background}" ||
          die "${output} showed another colour on the way to blue: $(shot_is 0 0 255 || echo "${LAST_DIFF}")"
      else
        cp "${WL_WORK}/shot.ppm" "${PRISMOVA_ARTEFACTS}/wayland-${WL_NAME}-first-frame-between.ppm"
        die "a shot of ${output} between the background (${background}) and blue: $(shot_is 0 0 255 || echo "${LAST_DIFF}")"
      fi
    fi
    shots=$((shots + 1))
    (($(now_ms) < started + 30000)) || die "${output} did not turn blue"
  done
  log "${output} is blue $(($(now_ms) - started)) ms after start, after ${shots} other shots"
}

# The colour the test window shows, and the steps to the next.
COLOUR=(0 0 255)
COLOUR_NAME=blue
# next_colour: COLOUR and COLOUR_NAME become the colour after the one shown.
next_colour() {
  local i r g b name
  for i in "${!COLOURS[@]}"; do
    read -r r g b name <<<"${COLOURS[i]}"
    [ "${name}" = "${COLOUR_NAME}" ] || continue
    read -r r g b name <<<"${COLOURS[(i + 1) % ${#COLOURS[@]}]}"
    COLOUR=("${r}" "${g}" "${b}")
    COLOUR_NAME=${name}
    return
  done
  die "no colour named ${COLOUR_NAME}"
}
# colour_is OUTPUT WHEN: the output shows COLOUR, edge to edge, within 10 s.
colour_is() {
  wait_until 10 output_is "$1" "${COLOUR[@]}" || later "$2 did not leave ${COLOUR_NAME}: ${LAST_DIFF}"
}
# steps_to_next OUTPUT WHAT: WHAT (a key, a click) stepped the colour to the next one.
steps_to_next() {
  next_colour
  if wait_until 10 output_is "$1" "${COLOUR[@]}"; then
    log "$2: the whole output is ${COLOUR_NAME}"
  else
    later "$2 did not give ${COLOUR_NAME}: ${LAST_DIFF}"
  fi
}
# clicks_step_colours OUTPUT COUNT: that many left clicks on the output, each 150 px from the
# last so that no two make a double click, each giving the next colour.
clicks_step_colours() {
  local left top x i
  read -r left top _ <<<"$(monitor_rect "$1")"
  x=$((left + 100))
  for ((i = 0; i < $2; i++)); do
    click "${x}" $((top + 400))
    steps_to_next "$1" "the click at x=${x}"
    x=$((x + 150))
  done
}

# dialog_client: the About dialog's client area (X Y W H on the screen), as the window tells it.
# Where the desktop draws the frame, the compositor knows the client; where the program draws its
# own title bar, the window is the program's whole surface: the bar, measured on the screen, and
# the client below it.
dialog_client() {
  if [ "${DESKTOP_DRAWS_TITLE_BARS}" = 1 ]; then
    window About client
    return
  fi
  local x y w h
  read -r x y w h <<<"$(window About frame)"
  [ -n "${h:-}" ] || return 1
  own_title_bar || return 1
  echo "${x} $((y + OWN_TITLE_BAR)) ${w} $((h - OWN_TITLE_BAR))"
}

# own_title_bar: where the program draws the About dialog's title bar, OWN_TITLE_BAR becomes its
# height (own_title_bar_of).
own_title_bar() {
  # shellcheck disable=SC2046 # the frame is four numbers
  own_title_bar_of "$(window About output)" $(window About frame)
}
# own_title_bar_of OUTPUT X Y W H: the window with that frame on the output has a title bar of the
# program's own; OWN_TITLE_BAR becomes its height, read from the screen: a band of the bar's colour
# across the window's top, and below it the window's face reaching its left and right edges down
# to the bottom. A frame of Qt's own (a border round the window, and minimise and maximise
# buttons) or none at all fails.
own_title_bar_of() {
  local left top
  read -r left top _ <<<"$(monitor_rect "$1")"
  take_shot "$1" || return 1
  # shellcheck disable=SC2046 # the pointer's box is four numbers or none
  OWN_TITLE_BAR=$(python3 "${WL_TOOLS}/ppm.py" title-bar "${WL_WORK}/shot.ppm" \
    $(($2 - left)) $(($3 - top)) "$4" "$5" $(pointer_box "$1")) || return 1
  ((OWN_TITLE_BAR >= 16 && OWN_TITLE_BAR <= 64))
}

# dialog_point X Y: the screen position of a point of the About dialog's client, as the design
# places it (the journeys run at scale 1: a design pixel is a pixel).
dialog_point() {
  local cx cy cw ch
  read -r cx cy cw ch <<<"$(dialog_client)"
  [ -n "${ch:-}" ] || die "the About dialog's client area is not known: is it open? $(window About | tr '\n' ' ')"
  (($1 < cw && $2 < ch)) || die "the point $1,$2 is outside the About dialog's ${cw}x${ch} client"
  echo "$((cx + $1)) $((cy + $2))"
}

# dialog_face WHEN: the dialog's face as its design draws it, in one shot: the maker's name in
# blue, "Program By..." in red, "How To Use." in maroon, each where the design puts it.
dialog_face() {
  local output left top cx cy ink r g b x y w h what inked
  output=$(window About output)
  read -r cx cy _ <<<"$(dialog_point 0 0)"
  read -r left top _ <<<"$(monitor_rect "${output}")"
  take_shot "${output}" || die "$1: no shot of ${output}"
  for ink in "0 0 255 84 47 189 19 the maker's name" "255 0 0 24 16 75 13 \"Program By...\"" \
    "128 0 0 202 154 68 13 \"How To Use.\""; do
    read -r r g b x y w h what <<<"${ink}"
    inked=$(python3 "${WL_TOOLS}/ppm.py" count "${WL_WORK}/shot.ppm" "${r}" "${g}" "${b}" \
      $((cx + x - left)) $((cy + y - top)) "${w}" "${h}")
    ((inked > 0)) || later "$1: the About dialog shows no ${what} in (${r},${g},${b}) where its design puts it"
  done
}

# dialog_visible WHEN: the About dialog is open on the journey's output, the test window shows
# COLOUR round it, and the dialog shows its own face there, not the test window's colour (it is
# not under the test window).
dialog_visible() {
  local x y w h inside
  [ "$(window About output)" = "${DESKTOP_OUTPUT}" ] ||
    later "$1: the About dialog is on output $(window About output), not on the test window's ${DESKTOP_OUTPUT}"
  wait_until 10 output_shows "${DESKTOP_OUTPUT}" "${COLOUR[@]}" ||
    later "$1: ${DESKTOP_OUTPUT} is not ${COLOUR_NAME} round the About dialog: ${LAST_DIFF}"
  read -r x y w h <<<"$(dialog_frame_on "${DESKTOP_OUTPUT}")"
  [ -n "${h:-}" ] || return 0
  # The shot output_shows took last is of the dialog as it is now.
  inside=$(python3 "${WL_TOOLS}/ppm.py" count "${WL_WORK}/shot.ppm" "${COLOUR[@]}" "${x}" "${y}" "${w}" "${h}")
  ((inside * 10 < w * h)) ||
    later "$1: the About dialog is not visible: ${inside} of its ${w}x${h} pixels show the test window's ${COLOUR_NAME}"
}

# Closes the About dialog with a click on its Close button, where the dialog's design puts it.
close_about_by_click() {
  local x y
  read -r x y <<<"$(dialog_point 243 282)"
  click "${x}" "${y}"
  wait_until 10 no_window About || die "a click on Close left the About dialog open"
}

# close_by_own_title_bar WHEN: where the desktop draws no title bars (GNOME, weston) the About
# dialog's is the program's own (own_title_bar), and the close button at its right end closes
# the dialog.
close_by_own_title_bar() {
  local x y w h
  read -r x y w h <<<"$(window About frame)"
  [ -n "${h:-}" ] || die "$1: the About dialog is not open"
  wait_until 5 own_title_bar ||
    die "$1: the About dialog's window ${w}x${h} has no title bar of the program's own above a face that fills it"
  # The close button is a square of the bar's height less 8 px, 4 px in from its right end.
  click $((x + w - 4 - (OWN_TITLE_BAR - 8) / 2)) $((y + OWN_TITLE_BAR / 2))
  wait_until 5 no_window About || die "$1: a click on the title bar's close button left the About dialog open"
  log "$1: the program's own title bar, ${OWN_TITLE_BAR} px high, has a close button that closed the About dialog"
}
OWN_TITLE_BAR=

# menu_on OUTPUT: a shot of the output shows a menu with three lines of text; sets the caller's
# menu_x, menu_y, menu_w, menu_h and entry_y.
menu_on() {
  take_shot "$1" || return 1
  read -r menu_x menu_y menu_w menu_h <<<"$(python3 "${WL_TOOLS}/ppm.py" box "${WL_WORK}/shot.ppm" "${COLOUR[@]}")"
  [ -n "${menu_h}" ] || return 1
  mapfile -t entry_y < <(python3 "${WL_TOOLS}/ppm.py" ink-rows "${WL_WORK}/shot.ppm" "${menu_x}" "${menu_y}" "${menu_w}" "${menu_h}")
  [ "${#entry_y[@]}" -eq 3 ]
}

# open_menu OUTPUT X Y SHOT: a right click at X,Y of the output opens the program's menu right
# there, with its three lines; sets MENU_X (the middle of the menu) and ENTRY_Y (its entries'
# rows), on the screen. While the menu is read the pointer waits on the other output, if there is
# one, so that a cursor drawn into the shots is not taken for part of the menu.
open_menu() {
  local left top menu_x='' menu_y='' menu_w menu_h entry_y=()
  read -r left top _ <<<"$(monitor_rect "$1")"
  click $((left + $2)) $((top + $3)) 3
  if [ -n "${DESKTOP_OTHER_OUTPUT}" ]; then
    local ox oy ow oh
    read -r ox oy ow oh <<<"$(monitor_rect "${DESKTOP_OTHER_OUTPUT}")"
    pointer_to $((ox + ow / 2)) $((oy + oh / 2))
  fi
  wait_until 10 test_fails output_is "$1" "${COLOUR[@]}" || die "a right click at $2,$3 opened no menu"
  # The menu's first frame may still be on its way: shots until it shows its three entries.
  wait_until 10 menu_on "$1" ||
    die "the menu at ${menu_x},${menu_y} shows ${#entry_y[@]} lines of text, not 3"
  log "menu at ${menu_x},${menu_y}, ${menu_w}x${menu_h} in $1"
  ((menu_x - $2 <= 2 && $2 - menu_x <= 2 && menu_y - $3 <= 2 && $3 - menu_y <= 2)) ||
    later "the menu opened at ${menu_x},${menu_y}, not at the pointer $2,$3"
  [ -z "$4" ] || screenshot "$4"
  # Back where a person's pointer would be: on the test window's output, at the menu's corner.
  [ -z "${DESKTOP_OTHER_OUTPUT}" ] || pointer_to $((left + $2)) $((top + $3))
  MENU_X=$((left + menu_x + menu_w / 2))
  ENTRY_Y=()
  local row
  for row in "${entry_y[@]}"; do ENTRY_Y+=($((top + row))); done
}

# protocol QUERY...: what the protocol log of a program started with --protocol-log says.
protocol() { python3 "${WL_TOOLS}/wayland_log.py" "$1" "${PRISMOVA_STDERR}" "${@:2}"; }

# small_buffers WHEN: the test window's colour came from buffers of a few pixels that the
# compositor scales, whatever the output's size (on Qt 6.5 and later with fractional scaling, on a
# surface of the program's own over the window's).
small_buffers() {
  local width height
  read -r width height <<<"$(protocol largest-buffer "${TEST_WINDOW}")"
  [[ "${width}x${height}" =~ ^[0-9]+x[0-9]+$ ]] || die "$1: the protocol log shows no buffer of the test window"
  ((width * height <= 16 * 16)) || die "$1: the test window was given a buffer of ${width}x${height}"
  log "$1: the test window's largest buffer: ${width}x${height}"
}

# shellcheck source=/dev/null # the adapter of the desktop the script names
source "${WL_TOOLS}/${WL_DESKTOP}.sh"
