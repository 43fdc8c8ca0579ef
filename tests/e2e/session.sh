# shellcheck shell=bash
# Sourced by every end-to-end script: a private Xvfb with openbox, the program under test, and
# helpers that wait with a timeout, never for ever. Everything started here is stopped on exit.
# The environment comes from CTest: PRISMOVA, XPROBE, PRISMOVA_ARTEFACTS. Each session's X server
# picks a free display number itself, so any number of sessions can run side by side.
set -euo pipefail
# shellcheck source=SCRIPTDIR/processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
# shellcheck source=SCRIPTDIR/../crash-report.sh
source "$(dirname "${BASH_SOURCE[0]}")/../crash-report.sh"

: "${PRISMOVA:?}" "${XPROBE:?}" "${PRISMOVA_ARTEFACTS:?}"
E2E_NAME=$(basename "$0" .sh)
E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/prismova-e2e-${E2E_NAME}.XXXXXX")
chmod 0700 "${E2E_WORK}"
mkdir -m 0700 "${E2E_WORK}/runtime"
mkdir -p "${PRISMOVA_ARTEFACTS}"
rm -f "${PRISMOVA_ARTEFACTS}/${E2E_NAME}-failure.png"
unset DISPLAY
export XDG_RUNTIME_DIR=${E2E_WORK}/runtime
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# Without a session bus Qt would have libdbus launch one for the X session, and that daemon
# outlives the test: where none is given, one where nothing answers.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=${E2E_WORK}/no-session-bus}
# A process the session starts that dies of a signal leaves a core in a folder of its own here.
crash_session "${E2E_WORK}/cores"

XVFB_PID=
WM_PID=
PRISMOVA_PID=
PRISMOVA_STDERR=${E2E_WORK}/prismova-stderr.log
EXIT_SECONDS=10
STARTED_PIDS=()
SCREEN_WIDTH=1280
SCREEN_HEIGHT=800

# The probe can block only as long as the X server does; the timeout covers a stuck server.
xp() { timeout 20 "${XPROBE}" "$@"; }

screenshot() {
  timeout 20 import -display "${DISPLAY}" -window root "${PRISMOVA_ARTEFACTS}/$1"
  log "screenshot ${PRISMOVA_ARTEFACTS}/$1"
}

cleanup() {
  local status=$?
  set +e
  # With CTest interrupted, what reads our output may be gone: a write must not end the cleanup.
  trap '' PIPE
  if [ "${status}" -ne 0 ]; then
    [ -n "${XVFB_PID}" ] && running "${XVFB_PID}" && screenshot "${E2E_NAME}-failure.png"
    for log_file in "${E2E_WORK}"/*.log; do
      [ -s "${log_file}" ] && { echo "== ${log_file##*/}"; tail -n 20 "${log_file}"; }
    done
  fi
  crash_reports || status=1
  for pid in "${STARTED_PIDS[@]}"; do stop "${pid}"; done
  stop "${WM_PID}"
  stop "${XVFB_PID}"
  wait 2>/dev/null
  # An Xvfb that was killed, as the display-lost test does, leaves its lock and socket behind.
  if [ -n "${XVFB_PID}" ] && [ -n "${DISPLAY:-}" ]; then
    local lock=/tmp/.X${DISPLAY#:}-lock
    if [ "$(tr -d ' ' 2>/dev/null <"${lock}")" = "${XVFB_PID}" ]; then
      rm -f "${lock}" "/tmp/.X11-unix/X${DISPLAY#:}"
    fi
  fi
  rm -rf "${E2E_WORK}"
  exit "${status}"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Xvfb chooses a free display number and writes it to the file once it accepts clients. The
# screen starts at SCREEN_WIDTH x SCREEN_HEIGHT, the largest set_screen_size can make it later.
# start_x --no-window-manager leaves the screen unmanaged; start_wm can bring openbox later.
start_x() {
  crash_cwd Xvfb
  (cd "${CRASH_CWD}" && exec Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" \
    3>"${E2E_WORK}/display") >"${E2E_WORK}/xvfb.log" 2>&1 &
  XVFB_PID=$!
  crash_watch "${XVFB_PID}" "$(command -v Xvfb)"
  wait_until 10 test -s "${E2E_WORK}/display" ||
    die "Xvfb did not start: $(cat "${E2E_WORK}/xvfb.log")"
  export DISPLAY=:$(head -n 1 "${E2E_WORK}/display")
  wait_until 10 xp pixel 0 0 || die "Xvfb did not answer on ${DISPLAY}"
  [ "${1:-}" = --no-window-manager ] || start_wm
}

start_wm() {
  crash_cwd openbox
  (cd "${CRASH_CWD}" && exec openbox --sm-disable) >>"${E2E_WORK}/openbox.log" 2>&1 &
  WM_PID=$!
  crash_watch "${WM_PID}" "$(command -v openbox)"
  wait_until 10 wm_running || die "openbox did not take the screen"
}

stop_wm() {
  stop "${WM_PID}"
  wait "${WM_PID}" 2>/dev/null || true
  WM_PID=
}

# openbox leaves its check window's id on the root when it ends: the window must exist too.
wm_running() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK | sed -n 's/.*window id # //p')
  [ -n "${check}" ] && xprop -id "${check}" _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
}

xr() { timeout 20 xrandr "$@"; }

# set_screen_size W H: the whole screen takes another resolution, as a display settings dialog
# would set it; Xvfb knows only the modes it started with, so others are added first.
set_screen_size() {
  local mode=$1x$2
  if ! xr | grep -q "^ *${mode} "; then
    xr --newmode "${mode}" 60 "$1" $(($1 + 20)) $(($1 + 40)) $(($1 + 60)) \
      "$2" $(($2 + 10)) $(($2 + 20)) $(($2 + 30)) || die "xrandr refused the mode ${mode}"
    xr --addmode screen "${mode}" || die "xrandr could not add the mode ${mode}"
  fi
  xr -s "${mode}" || die "xrandr could not set the screen to ${mode}"
  SCREEN_WIDTH=$1
  SCREEN_HEIGHT=$2
  log "the screen is now ${mode}"
}

# add_monitor NAME W H X Y [OUTPUT]: a RandR monitor on the one screen, 96 dpi; the first one
# takes over the screen's output, the others need none.
add_monitor() {
  local mm_w=$((($2 * 254 + 480) / 960)) mm_h=$((($3 * 254 + 480) / 960))
  xr --setmonitor "$1" "$2/${mm_w}x$3/${mm_h}+$4+$5" "${6:-none}" >/dev/null ||
    die "xrandr could not add the monitor $1"
}

remove_monitor() {
  xr --delmonitor "$1" >/dev/null || die "xrandr could not remove the monitor $1"
}

monitors_are() { [ "$(xr --listactivemonitors | grep -c '^ *[0-9]*:')" -eq "$1" ]; }

# area_is R G B X Y W H: every pixel of the area has exactly that colour.
area_is() { [ "$(xp count "$1" "$2" "$3" 0 "$4" "$5" "$6" "$7")" -eq $(($6 * $7)) ]; }

# wait_area SECONDS R G B X Y W H: waits until area_is holds; says how far off it was if not.
wait_area() {
  local seconds=$1
  shift
  wait_until "${seconds}" area_is "$@" && return 0
  log "$(($6 * $7 - $(xp count "$1" "$2" "$3" 0 "$4" "$5" "$6" "$7"))) pixels of $6x$7+$4+$5" \
    "differ from $1 $2 $3"
  return 1
}

start_prismova() {
  crash_cwd prismova
  # A background job of a script ignores SIGINT; the program gets what a terminal would give it.
  (cd "${CRASH_CWD}" && exec env --default-signal=INT,QUIT "${PRISMOVA}") \
    >"${E2E_WORK}/prismova-stdout.log" 2>"${E2E_WORK}/prismova-stderr.log" &
  PRISMOVA_PID=$!
  crash_watch "${PRISMOVA_PID}" "${PRISMOVA}"
  STARTED_PIDS+=("${PRISMOVA_PID}")
}

# Starts the program and waits until every pixel of the screen is blue and the program has the
# focus: the test window, or on a busy machine already the About dialog that comes a second
# later. Other sessions may be starting beside this one: the waits leave room for that.
start_prismova_blue() {
  start_prismova
  xp wait-screen 0 0 255 20000 >/dev/null || die "the screen did not turn blue"
  wait_until 15 focus_in_program || die "neither of the program's windows got the focus"
}
focus_in_program() { focus_is "Kelvador Prismova" || focus_is About; }

focus_is() { [ "$(xp focused)" = "$1" ]; }

# Waits for the start-up About dialog and closes it with Enter on its focused Close button.
close_startup_dialog() {
  xp wait-window About 5000 >/dev/null || die "${1:-}the About dialog did not appear"
  wait_until 5 focus_is About || die "${1:-}the About dialog does not have the focus"
  xp key Return
  wait_until 5 no_window About || die "${1:-}Enter did not close the About dialog"
  # The window manager takes its frame off the screen a moment later: a click there before then
  # would reach no window.
  xp wait-screen 0 0 255 5000 >/dev/null || die "${1:-}the screen did not turn all blue once the About dialog closed"
}

# window_field INFO KEY: one value from the probe's window-info output.
window_field() { sed -n "s/^$2=//p" <<<"$1"; }

# dialog_client: the About dialog's client area, X Y W H, as the X server has it.
dialog_client() {
  local info
  info=$(xp window-info "$(xp find-window About)") || die "the About dialog is not open"
  window_field "${info}" client
}

# dialog_point X Y: the screen position of a point of the About dialog's client, as its design
# places it (these sessions run at 96 dpi: a design pixel is a pixel).
dialog_point() {
  local cx cy cw ch
  read -r cx cy cw ch <<<"$(dialog_client)"
  (($1 <= cw && $2 <= ch)) || die "the point $1,$2 is outside the About dialog's ${cw}x${ch} client"
  echo "$((cx + $1)) $((cy + $2))"
}

# dialog_count R G B TOLERANCE X Y W H: pixels near a colour in an area of the dialog's design.
dialog_count() {
  local left top right bottom
  read -r left top <<<"$(dialog_point "$5" "$6")"
  read -r right bottom <<<"$(dialog_point $(($5 + $7)) $(($6 + $8)))"
  xp count "$1" "$2" "$3" "$4" "${left}" "${top}" $((right - left)) $((bottom - top))
}

# check_dialog_placement [X Y W H]: centred on that monitor (the whole screen if none is given):
# the frame's centre lies on the monitor's. The window manager tells the frame's size only once
# it has framed the window, and the program centres it again then. A window without a frame is
# placed exactly: halves rounded toward zero, never left of or above the monitor's edge.
check_dialog_placement() {
  local area=("${1:-0}" "${2:-0}" "${3:-${SCREEN_WIDTH}}" "${4:-${SCREEN_HEIGHT}}")
  # The window manager may still be moving the frame into place.
  wait_until 3 dialog_centred "${area[@]}" || true
  dialog_centred "${area[@]}" verbose
}

dialog_centred() {
  local ax=$1 ay=$2 aw=$3 ah=$4 verbose=${5:-}
  local info fx fy fw fh cx cy cw ch
  info=$(xp window-info "$(xp find-window About)")
  read -r fx fy fw fh <<<"$(window_field "${info}" frame)"
  read -r cx cy cw ch <<<"$(window_field "${info}" client)"
  local off_x=$((2 * (fx - ax) + fw - aw)) off_y=$((2 * (fy - ay) + fh - ah))
  [ -z "${verbose}" ] || log "About dialog: frame ${fw}x${fh}+${fx}+${fy}," \
    "client ${cw}x${ch}+${cx}+${cy}, frame centre off the monitor's by $((off_x / 2)),$((off_y / 2))"
  # Each half is rounded: the frame's centre is within a pixel of the monitor's.
  if ((${off_x#-} > 2 || ${off_y#-} > 2)); then
    [ -z "${verbose}" ] || die "the About dialog is not centred on ${aw}x${ah}+${ax}+${ay}: ${info}"
    return 1
  fi
  if [ "${fw}x${fh}" = "${cw}x${ch}" ]; then
    local want_x=$((ax + aw / 2 - cw / 2)) want_y=$((ay + ah / 2 - ch / 2))
    ((want_x < ax)) && want_x=${ax}
    ((want_y < ay)) && want_y=${ay}
    if [ "${cx},${cy}" != "${want_x},${want_y}" ]; then
      [ -z "${verbose}" ] || die "the unframed About dialog is at ${cx},${cy}, not ${want_x},${want_y}"
      return 1
    fi
  fi
}

# The dialog's colours where its design puts them, and no text running off its right edge.
check_dialog_face() {
  wait_until 5 test_positive dialog_count 0 0 255 0 84 47 189 19 ||
    die "no blue maker's name in the About dialog"
  test_positive dialog_count 255 0 0 0 24 16 75 13 || die "no red \"Program By...\""
  test_positive dialog_count 128 0 0 0 202 154 68 13 || die "no maroon \"How To Use.\""
  local cut width height
  read -r _ _ width height <<<"$(dialog_client)"
  cut=$(dialog_count 0 0 0 110 $((width - 3)) 0 3 "${height}")
  [ "${cut}" -eq 0 ] || die "text runs off the About dialog's right edge (${cut} dark pixels)"
}

# The About dialog's frame offers no minimise and no maximise: its Motif hints ask for neither
# button nor function, its size hints fix its size at its client's, and the window manager,
# reading them, allows neither maximising nor resizing. (openbox keeps minimise on every framed
# window, whatever its Motif hints ask; its title bar keeps the maximise button in its place too,
# though it does nothing.)
check_dialog_frame_offers_close_only() {
  local dialog motif flags functions decorations size client actions
  dialog=$(xp find-window About) || die "the About dialog is not open"
  motif=$(xprop -id "${dialog}" _MOTIF_WM_HINTS | sed -n 's/^[^=]*= //p')
  IFS=', ' read -r flags functions decorations _ <<<"${motif}"
  log "About dialog: _MOTIF_WM_HINTS ${motif}"
  [ -n "${decorations}" ] && ((flags & 3)) || die "the About dialog's Motif hints leave its frame to the window manager: ${motif}"
  # Functions: minimise 8, maximise 16, close 32. Decorations: minimise 32, maximise 64.
  ((functions & 24)) && die "the About dialog's Motif hints allow minimise or maximise: ${motif}"
  ((functions & 32)) || die "the About dialog's Motif hints allow no closing: ${motif}"
  ((decorations & 96)) && die "the About dialog's Motif hints ask for a minimise or maximise button: ${motif}"
  read -r _ _ client <<<"$(window_field "$(xp window-info "${dialog}")" client)"
  client=${client/ / by }
  size=$(xprop -id "${dialog}" WM_NORMAL_HINTS)
  log "About dialog: client ${client}; WM_NORMAL_HINTS $(grep -E 'minimum|maximum' <<<"${size}" | tr -s '\t\n' ' ')"
  grep -q "program specified minimum size: ${client}$" <<<"${size}" &&
    grep -q "program specified maximum size: ${client}$" <<<"${size}" ||
    die "the About dialog's size hints do not fix it at ${client}: ${size}"
  actions=$(xprop -id "${dialog}" _NET_WM_ALLOWED_ACTIONS | sed -n 's/^[^=]*= //p')
  log "About dialog: the window manager allows ${actions}"
  grep -q _NET_WM_ACTION_CLOSE <<<"${actions}" || die "the window manager allows no closing: ${actions}"
  ! grep -q -E '_NET_WM_ACTION_(MAXIMIZE|RESIZE)' <<<"${actions}" ||
    die "the window manager offers to maximise or resize the About dialog: ${actions}"
}

# window_icon_sizes TITLE: the sizes of the icon images the window's _NET_WM_ICON holds.
window_icon_sizes() {
  xprop -id "$(xp find-window "$1")" _NET_WM_ICON |
    sed -n 's/^.*Icon (\([0-9]*\) x \([0-9]*\)):$/\1x\2/p' | tr '\n' ' '
}

test_positive() { [ "$("$@")" -gt 0 ]; }
no_window() { ! xp find-window "$1" >/dev/null 2>&1; }
no_popup() { ! xp popup >/dev/null 2>&1; }
