# shellcheck shell=bash
# Sourced by every Wayland end-to-end script: a private headless sway, the program under test as
# its native Wayland client, real pointer and key input through the compositor, and pixels read
# back from the compositor's screenshots. Everything waits with a deadline and everything started
# here is stopped on exit. The environment comes from CTest: PRISMOVA, VIRTUAL_POINTER (or
# VIRTUAL_POINTER_MISSING), QT_PLUGIN_DIR, PRISMOVA_ARTEFACTS.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../e2e/processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/processes.sh"
# Each poll asks sway over IPC or takes a screenshot: a few times a second is enough.
POLL_SECONDS=0.2
EXIT_SECONDS=10

: "${PRISMOVA:?}" "${PRISMOVA_ARTEFACTS:?}"
WL_NAME=$(basename "$0" .sh)
WL_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
OUTPUT_WIDTH=1280
OUTPUT_HEIGHT=800
# Outputs' backgrounds: none of them is one of the program's six colours.
BACKGROUND_1=(128 128 128)
BACKGROUND_2=(64 64 64)

# WL_DESKTOP names the compositor: sway, whose functions are here, unless a script sets another
# and then sources that desktop's adapter (gnome.sh). An adapter starts its compositor (setting
# COMPOSITOR_PID, and DESKTOP_PIDS for the daemons its session needs) and gives the journeys the
# same functions as sway's below: key NAME, click X Y [BUTTON], pointer_to X Y, window TITLE
# [KEY] (KEY output among others), no_window TITLE, focus_is TITLE, take_shot/output_is OUTPUT,
# monitor_rect OUTPUT, and screenshot NAME, with outputs named as that compositor names them.
WL_DESKTOP=${WL_DESKTOP:-sway}
# What the suite needs besides the build; without it there is nothing to test against.
if [ "${WL_DESKTOP}" = sway ]; then
  [ -n "${VIRTUAL_POINTER:-}" ] || skip "the virtual pointer helper was not built: ${VIRTUAL_POINTER_MISSING:-}"
  for tool in sway swaymsg swaybg grim wtype; do
    command -v "${tool}" >/dev/null || skip "${tool} is not installed (packages: sway swaybg grim wtype)"
  done
fi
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
SWAY_PID=
# The compositor, and the daemons its session needs (stopped after it, with their children).
COMPOSITOR_PID=
DESKTOP_PIDS=()
WATCHDOG_PID=
WL_WORK=
PRISMOVA_PID=
STARTED_PIDS=()
LATER_FAILURES=()

# spawn LOG COMMAND...: starts the command in the background as the session's user; SPAWNED is
# its process id (setpriv and env exec it, so the id is the command's own).
spawn() {
  local log_file=$1
  shift
  "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" "$@" >"${log_file}" 2>&1 &
  SPAWNED=$!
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

sm() { timeout 10 "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" swaymsg "$@"; }
state() { sm -r -t "$1" | python3 "${WL_TOOLS}/sway_state.py" "${@:2}"; }

children_of() { ps -o pid= --ppid "$1" || true; }
session_leftovers() {
  local pid
  for pid in $(ps -o pid= -u "${SESSION_UID}" || true); do
    tr '\0' '\n' 2>/dev/null <"/proc/${pid}/environ" |
      grep -q -x -F "XDG_RUNTIME_DIR=${WL_WORK}/runtime" && echo "${pid}"
  done
  return 0
}

# Every output side by side, as a person would see them, for the artefacts folder.
screenshot() {
  timeout 20 "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" grim - >"${PRISMOVA_ARTEFACTS}/$1.png"
  log "screenshot ${PRISMOVA_ARTEFACTS}/$1.png"
}

# later MESSAGE: a failed check after which the journey can still go on; the test fails at the end.
later() {
  echo "FAIL: $*" >&2
  LATER_FAILURES+=("$*")
}

cleanup() {
  local status=$?
  set +e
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
  fi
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
trap 'echo "FAIL: stopped by SIGTERM" >&4; exit 143' TERM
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
[ "${WL_DESKTOP}" != sway ] || install -m 0755 "${VIRTUAL_POINTER}" "${WL_WORK}/bin/virtual-pointer"
mkdir -p "${PRISMOVA_ARTEFACTS}"
rm -f "${PRISMOVA_ARTEFACTS}/wayland-${WL_NAME}"[.-]*
# A crash shows in the exit status; it leaves no core file behind.
ulimit -c 0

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

# start_sway OUTPUTS: a headless sway with one output (or two, side by side), a virtual
# pointer and a keyboard plugged in, and the cursor hidden 0.1 s after each move or click: sway
# draws it into every screenshot.
start_sway() {
  local outputs=$1
  cat >"${WL_WORK}/sway.config" <<EOF
xwayland disable
focus_follows_mouse no
seat seat0 hide_cursor 100
output HEADLESS-1 mode ${OUTPUT_WIDTH}x${OUTPUT_HEIGHT} position 0 0 bg $(hex "${BACKGROUND_1[@]}") solid_color
output HEADLESS-2 mode ${OUTPUT_WIDTH}x${OUTPUT_HEIGHT} position ${OUTPUT_WIDTH} 0 bg $(hex "${BACKGROUND_2[@]}") solid_color
EOF
  chmod 0644 "${WL_WORK}/sway.config"
  "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 sway -c "${WL_WORK}/sway.config" >"${WL_WORK}/sway.log" 2>&1 &
  SWAY_PID=$!
  COMPOSITOR_PID=${SWAY_PID}
  # The runtime folder is ours alone: the one Wayland socket and the one IPC socket in it are sway's.
  wait_until 10 compgen -G "${WL_WORK}/runtime/wayland-*[0-9]" ||
    die "sway did not open a Wayland socket: $(tail -n 5 "${WL_WORK}/sway.log")"
  wait_until 10 compgen -G "${WL_WORK}/runtime/sway-ipc.*.sock" || die "sway did not open its IPC socket"
  local socket ipc
  socket=$(compgen -G "${WL_WORK}/runtime/wayland-*[0-9]")
  ipc=$(compgen -G "${WL_WORK}/runtime/sway-ipc.*.sock")
  SESSION_ENV+=(WAYLAND_DISPLAY="${socket##*/}" SWAYSOCK="${ipc}")
  wait_until 10 sm -t get_version || die "sway does not answer on ${ipc}"
  log "sway ${SWAY_PID} on ${socket##*/}, running as uid ${SESSION_UID}"
  if ((outputs > 1)); then
    sm -q create_output || die "sway did not create a second output"
    wait_until 10 state get_outputs output HEADLESS-2 || die "there is no output HEADLESS-2"
  fi
  wait_until 10 output_is HEADLESS-1 "${BACKGROUND_1[@]}" || die "HEADLESS-1 does not show its background"

  spawn "${WL_WORK}/virtual-pointer.log" "${WL_WORK}/bin/virtual-pointer"
  # A keyboard that stays plugged in: each wtype call plugs one in and out, and keys get lost
  # while no other is there.
  spawn "${WL_WORK}/wtype.log" wtype -s 2000000000
  wait_until 10 seat_is "pointer keyboard" || die "the seat has no pointer and keyboard: $(state get_seats seat)"
}

hex() { printf '#%02x%02x%02x' "$@"; }
seat_is() { [ "$(state get_seats seat)" = "$1" ]; }

# start_prismova [--protocol-log]: the program as a Wayland client; with --protocol-log, for the
# tests that read it (protocol), its protocol log on its stderr. PRISMOVA_LAUNCHER, a command that
# execs its arguments (taskset), runs it.
PRISMOVA_LAUNCHER=()
start_prismova() {
  local stderr=${PRISMOVA_STDERR} debug=()
  [ "${1:-}" != --protocol-log ] || debug=(WAYLAND_DEBUG=1)
  [ ! -e "${stderr}" ] || mv "${stderr}" "${WL_WORK}/prismova-stderr-$(now_ms).log"
  # A background job of a script ignores SIGINT; the program gets what a terminal would give it.
  "${AS_USER[@]}" env -i --default-signal=INT,QUIT "${SESSION_ENV[@]}" QT_QPA_PLATFORM=wayland \
    "${debug[@]}" "${PRISMOVA_LAUNCHER[@]}" "${WL_WORK}/bin/prismova" >"${WL_WORK}/prismova-stdout.log" 2>"${stderr}" &
  PRISMOVA_PID=$!
  STARTED_PIDS+=("${PRISMOVA_PID}")
}

# window TITLE [KEY]: the window's state in sway's tree, or one value of it.
window() {
  local info
  info=$(state get_tree window "$1") || return 1
  if [ $# -eq 1 ]; then echo "${info}"; else sed -n "s/^$2=//p" <<<"${info}"; fi
}
no_window() { ! window "$1" >/dev/null 2>&1; }
focus_is() { [ "$(state get_tree focused)" = "$1" ]; }

# Starts the program and waits until its window covers the output in blue (round the About
# dialog, which may be open already on a slow machine) and has the focus, or its dialog has.
start_prismova_blue() {
  start_prismova "$@"
  wait_until 30 window "Kelvador Prismova" || die "no window titled \"Kelvador Prismova\" appeared"
  local output
  output=$(window "Kelvador Prismova" output)
  wait_until 30 output_shows "${output}" 0 0 255 || die "${output} did not turn wholly blue: ${LAST_DIFF}"
  wait_until 10 focus_in_program || die "neither of the program's windows got the focus"
  [ "$(window "Kelvador Prismova" shell)" = xdg_shell ] || die "the program is not a Wayland client"
}
focus_in_program() { focus_is "Kelvador Prismova" || focus_is About; }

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
# monitor_rect OUTPUT: where the output lies, X Y W H (each adapter gives its own).
monitor_rect() { state get_outputs output "$1"; }

# output_is OUTPUT R G B [X Y W H]: every pixel of the output has that colour, but those in the
# rectangle if one is given (LAST_DIFF says what differs); shot_is checks the same shot again.
output_is() { take_shot "$1" && shot_is "${@:2}"; }
take_shot() { timeout 20 "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" grim -t ppm -o "$1" - >"${WL_WORK}/shot.ppm"; }
shot_is() { LAST_DIFF=$(python3 "${WL_TOOLS}/ppm.py" is "${WL_WORK}/shot.ppm" "$@"); }
LAST_DIFF=

# Pointer input goes through the seat, as a mouse's would: sway picks the surface under it. A
# click is one message: sway takes the pointer focus from the client whenever it hides the
# cursor, and its commands in one message run in one go, so that cannot fall between the press
# and the release.
pointer_to() { sm -q seat seat0 cursor set "$1" "$2"; }
click() {
  local button=button${3:-1}
  sm -q "seat seat0 cursor set $1 $2; seat seat0 cursor press ${button};" \
    "seat seat0 cursor release ${button}"
}
key() { timeout 10 "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" wtype -k "$1"; }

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

# dialog_point X Y: the screen position of a point given in the About dialog's design pixels.
dialog_point() {
  local cx cy cw ch
  read -r cx cy cw ch <<<"$(window About client)"
  [ -n "${ch}" ] || die "the About dialog is not open"
  echo "$((cx + $1 * cw / 484)) $((cy + $2 * ch / 311))"
}

# dialog_count R G B X Y W H: pixels of that colour in an area of the About dialog's design, on
# the output it is on (the shot is taken here).
dialog_count() {
  local output left top right bottom origin
  output=$(window About output)
  read -r origin _ <<<"$(state get_outputs output "${output}")"
  read -r left top <<<"$(dialog_point "$4" "$5")"
  read -r right bottom <<<"$(dialog_point $(($4 + $6)) $(($5 + $7)))"
  take_shot "${output}" || return 1
  python3 "${WL_TOOLS}/ppm.py" count "${WL_WORK}/shot.ppm" "$1" "$2" "$3" \
    $((left - origin)) "${top}" $((right - left)) $((bottom - top))
}

# settle OUTPUT: waits until two shots of the output 0.3 s apart are the same, so that what the
# program shows has reached the screen.
settle() {
  local deadline=$(($(now_ms) + 5000))
  take_shot "$1" || die "grim took no shot of $1"
  mv "${WL_WORK}/shot.ppm" "${WL_WORK}/settle.ppm"
  while sleep 0.3; do
    take_shot "$1" || die "grim took no shot of $1"
    cmp -s "${WL_WORK}/shot.ppm" "${WL_WORK}/settle.ppm" && return 0
    mv "${WL_WORK}/shot.ppm" "${WL_WORK}/settle.ppm"
    (($(now_ms) < deadline)) || die "$1 kept changing for 5 s"
  done
}

# Closes the About dialog with a click on its Close button, where the dialog's design puts it.
close_about_by_click() {
  local x y
  read -r x y <<<"$(dialog_point 243 282)"
  click "${x}" "${y}"
  wait_until 10 no_window About || die "a click on Close left the About dialog open"
}

# menu_on_second_output: a shot of output 2 shows a menu with three lines of text; sets the
# caller's menu_x, menu_y, menu_w, menu_h and entry_y.
menu_on_second_output() {
  take_shot 2 || return 1
  read -r menu_x menu_y menu_w menu_h <<<"$(python3 "${WL_TOOLS}/ppm.py" box "${WL_WORK}/shot.ppm" "${COLOUR[@]}")"
  [ -n "${menu_h}" ] || return 1
  mapfile -t entry_y < <(python3 "${WL_TOOLS}/ppm.py" ink-rows "${WL_WORK}/shot.ppm" "${menu_x}" "${menu_y}" "${menu_w}" "${menu_h}")
  [ "${#entry_y[@]}" -eq 3 ]
}

# menu_steps_on_second_output SHOT R G B NAME: on a nested compositor with two outputs (its
# adapter gives monitor_rect), a right click at 300,200 of output 2 opens the program's menu right there, with its
# three lines; its "Next (F8)" then steps COLOUR to NAME (R,G,B). Meanwhile the pointer waits on
# output 1, so that a cursor drawn into the shots is not taken for part of the menu.
menu_steps_on_second_output() {
  local left top menu_x= menu_y= menu_w menu_h entry_y=()
  read -r left top _ <<<"$(monitor_rect 2)"
  click $((left + 300)) $((top + 200)) 3
  pointer_to $((OUTPUT_WIDTH / 2)) $((OUTPUT_HEIGHT / 2))
  wait_until 10 test_fails output_is 2 "${COLOUR[@]}" || die "a right click opened no menu"
  # The menu's first frame may still be on its way: shots until it shows its three entries.
  wait_until 10 menu_on_second_output ||
    die "the menu at ${menu_x},${menu_y} shows ${#entry_y[@]} lines of text, not 3"
  log "menu at ${menu_x},${menu_y}, ${menu_w}x${menu_h} in output 2"
  ((menu_x - 300 <= 2 && 300 - menu_x <= 2 && menu_y - 200 <= 2 && 200 - menu_y <= 2)) ||
    later "the menu opened at ${menu_x},${menu_y}, not at the pointer 300,200"
  screenshot "$1"
  click $((left + menu_x + menu_w / 2)) $((top + entry_y[1]))
  COLOUR=("$2" "$3" "$4")
  wait_until 10 output_is 2 "${COLOUR[@]}" || later "the menu's \"Next (F8)\" did not give $5: ${LAST_DIFF}"
}

# close_by_own_title_bar WHEN: on a desktop that draws no title bars (GNOME, weston) the About
# dialog's is the program's own: the window is exactly as wide as the dialog's client area (Qt's
# own title bar adds a border round it, and minimise and maximise buttons), and the close button
# at the title bar's right end closes the dialog. Sets OWN_TITLE_BAR to the bar's height.
close_by_own_title_bar() {
  local x y w h bar
  read -r x y w h <<<"$(window About frame)"
  [ -n "${h:-}" ] || die "$1: the About dialog is not open"
  ((w == 484)) || later "$1: the About dialog's window is ${w} px wide, not 484: its title bar is not the program's own"
  bar=$((h - 311))
  ((bar >= 16 && bar <= 64)) || die "$1: the About dialog's title bar is ${bar} px high"
  # The close button is a square of the bar's height less 8 px, 4 px in from its right end.
  click $((x + w - 4 - (bar - 8) / 2)) $((y + bar / 2))
  wait_until 5 no_window About || die "$1: a click on the title bar's close button left the About dialog open"
  log "$1: the program's own title bar, ${bar} px high, has a close button that closed the About dialog"
  OWN_TITLE_BAR=${bar}
}

# protocol QUERY...: what the protocol log of a program started with --protocol-log says.
protocol() { python3 "${WL_TOOLS}/wayland_log.py" "$1" "${PRISMOVA_STDERR}" "${@:2}"; }

# small_buffers WHEN: the test window's colour came from buffers of a few pixels that the
# compositor scales, whatever the output's size (on Qt 6.5 and later with fractional scaling, on a
# surface of the program's own over the window's).
small_buffers() {
  local width height
  read -r width height <<<"$(protocol largest-buffer "Kelvador Prismova")"
  [[ "${width}x${height}" =~ ^[0-9]+x[0-9]+$ ]] || die "$1: the protocol log shows no buffer of the test window"
  ((width * height <= 16 * 16)) || die "$1: the test window was given a buffer of ${width}x${height}"
  log "$1: the test window's largest buffer: ${width}x${height}"
}
