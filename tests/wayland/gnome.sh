# shellcheck shell=bash
# The GNOME adapter of the Wayland sessions, sourced by session.sh (with WL_DESKTOP=gnome): a
# headless gnome-shell with virtual monitors on private session and system buses, as the
# session's user. Window state comes from gnome-shell's Eval, screenshots from its Screenshot
# service (both answer in unsafe mode, which a small extension turns on), and input from mutter's
# remote desktop interface (gnome_input.py), which injects it as a real device would.
for tool in gnome-shell dbus-daemon convert; do
  command -v "${tool}" >/dev/null ||
    skip "${tool} is not installed (packages: gnome-shell dbus-daemon python3-gi imagemagick)"
done
"${AS_USER[@]}" env -i "${SESSION_ENV[@]}" python3 -c 'from gi.repository import Gio' 2>/dev/null ||
  skip "python3-gi is not installed"
install -m 0644 "${WL_TOOLS}/gnome_input.py" "${WL_WORK}/bin/"

# What the desktop journey needs to know of GNOME: two monitors, the program on the second (0 is
# the first), where the pointer is; the first keeps its background below the top bar and the
# notifications. mutter shows the test window for one frame as an ordinary window before full
# screen, draws no title bars, attaches a modal dialog to its parent, gives it the keyboard and
# hands the keyboard back at once.
DESKTOP_OUTPUT=1
DESKTOP_OTHER_OUTPUT=0
DESKTOP_OTHER_SPARED="0 0 ${OUTPUT_WIDTH} 200"
DESKTOP_BACKGROUND=("${BACKGROUND_1[@]}")
DESKTOP_DRAWS_TITLE_BARS=0
DESKTOP_FIRST_FRAME_ORDINARY=1
DESKTOP_KEYBOARD_BACK_LATE=0
DESKTOP_FULL_SCREEN_BEFORE_FIRST_FRAME=0
DESKTOP_DIALOG_TAKES_KEYBOARD=1
DESKTOP_DIALOG_PLACEMENT=attached
DESKTOP_VERSION=$(gnome-shell --version)
start_desktop() {
  local x y w h
  start_gnome 2
  read -r x y w h <<<"$(monitor_rect "${DESKTOP_OUTPUT}")"
  pointer_to $((x + w / 2)) $((y + h / 2))
}

# start_gnome MONITORS: gnome-shell with that many virtual monitors of the outputs' size side by
# side, the overview hidden and an input device plugged in.
start_gnome() {
  local monitors=() extension=${WL_WORK}/home/.local/share/gnome-shell/extensions/prismova-test@kelvador
  for _ in $(seq "$1"); do monitors+=(--virtual-monitor "${OUTPUT_WIDTH}x${OUTPUT_HEIGHT}"); done
  mkdir -p "${extension}" "${WL_WORK}/home/.config/glib-2.0/settings"
  # Eval and Screenshot answer only in unsafe mode; the shell shows its overview at start. The
  # shell loads only extensions that name its major version; from GNOME 45 on they are ES modules.
  local major
  major=$(gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')
  [ -n "${major}" ] || die "gnome-shell gives no version: $(gnome-shell --version)"
  cat >"${extension}/metadata.json" <<JSON
{"uuid": "prismova-test@kelvador", "name": "Prismova test session",
 "description": "Unsafe mode for the test session's checks", "shell-version": ["${major}"]}
JSON
  local body='
  enable() {
    global.context.unsafe_mode = true;
    // The shell shows its overview as its start-up ends.
    if (Main.layoutManager._startingUp)
      Main.layoutManager.connect("startup-complete", () => Main.overview.hide());
    else
      Main.overview.hide();
  }
  disable() { global.context.unsafe_mode = false; }'
  if ((major >= 45)); then
    cat >"${extension}/extension.js" <<JS
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
export default class PrismovaTest extends Extension {${body}
}
JS
  else
    cat >"${extension}/extension.js" <<JS
const Main = imports.ui.main;
class PrismovaTest {${body}
}
function init() { return new PrismovaTest(); }
JS
  fi
  cat >"${WL_WORK}/home/.config/glib-2.0/settings/keyfile" <<EOF2
[org/gnome/shell]
enabled-extensions=['prismova-test@kelvador']
disable-user-extensions=false
welcome-dialog-last-shown-version='999'
[org/gnome/desktop/session]
idle-delay=uint32 0
[org/gnome/desktop/screensaver]
lock-enabled=false
[org/gnome/desktop/background]
picture-uri=''
picture-uri-dark=''
picture-options='none'
primary-color='$(hex "${BACKGROUND_1[@]}")'
color-shading-type='solid'
EOF2
  chown -R "${SESSION_UID}:${SESSION_GID}" "${WL_WORK}/home"
  SESSION_ENV+=(GSETTINGS_BACKEND=keyfile DBUS_SESSION_BUS_ADDRESS="unix:path=${WL_WORK}/runtime/bus"
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=${WL_WORK}/runtime/system-bus")
  # Private buses: the session's, and one standing in for the system's that the shell asks.
  local bus
  for bus in bus system-bus; do
    spawn "${WL_WORK}/${bus}.log" dbus-daemon --session --nofork --address="unix:path=${WL_WORK}/runtime/${bus}"
    DESKTOP_PIDS=("${SPAWNED}" "${DESKTOP_PIDS[@]}")
    unset 'STARTED_PIDS[-1]'
  done
  wait_until 10 test -S "${WL_WORK}/runtime/bus" -a -S "${WL_WORK}/runtime/system-bus" ||
    die "the private D-Bus daemons did not start"
  spawn "${WL_WORK}/gnome-shell.log" LIBGL_ALWAYS_SOFTWARE=1 XDG_SESSION_TYPE=wayland \
    gnome-shell --headless --wayland --no-x11 "${monitors[@]}" --wayland-display wayland-1
  COMPOSITOR_PID=${SPAWNED}
  unset 'STARTED_PIDS[-1]'
  SESSION_ENV+=(WAYLAND_DISPLAY=wayland-1)
  wait_until 30 test -S "${WL_WORK}/runtime/wayland-1" ||
    die "gnome-shell opened no Wayland socket: $(tail -n 5 "${WL_WORK}/gnome-shell.log")"
  # The shell's own D-Bus services that a test session has no use for answer nothing: the state
  # server logs their absence, which is harmless.
  start_state_server gnome_state.py
  wait_until 30 ask_state overview-hidden || die "gnome-shell does not answer Eval, or keeps its overview shown"
  [ "$(ask_state monitors | wc -l)" -eq "$1" ] || die "gnome-shell has not $1 monitors: $(ask_state monitors)"
  log "gnome-shell ${COMPOSITOR_PID}, $(gnome-shell --version), monitors: $(ask_state monitors | tr '\n' ';')"

  # Input through a FIFO that a sleeping writer keeps open.
  mkfifo -m 0600 "${WL_WORK}/input"
  chown "${SESSION_UID}:${SESSION_GID}" "${WL_WORK}/input"
  sleep 100000 >"${WL_WORK}/input" 3>&- 4>&- &
  STARTED_PIDS+=($!)
  "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" python3 "${WL_WORK}/bin/gnome_input.py" \
    <"${WL_WORK}/input" >"${WL_WORK}/input.log" 2>&1 &
  STARTED_PIDS+=($!)
  wait_until 10 grep -q '^ready' "${WL_WORK}/input.log" ||
    die "mutter gave no remote desktop session: $(cat "${WL_WORK}/input.log")"
}

# input COMMAND...: one line per command to the input helper; waits until mutter has taken them.
input() {
  local before
  before=$(grep -c -E '^(ok|error)' "${WL_WORK}/input.log" || true)
  printf '%s\n' "$@" >"${WL_WORK}/input"
  wait_until 10 answered $((before + $#)) || die "the input helper did not take: $*"
  ! tail -n "$#" "${WL_WORK}/input.log" | grep '^error' || die "input refused: $*"
}

answered() { [ "$(grep -c -E '^(ok|error)' "${WL_WORK}/input.log")" -ge "$1" ]; }

# Evdev codes of the keys the journeys press.
key_code() {
  case $1 in
    Return) echo 28 ;; Escape) echo 1 ;; space) echo 57 ;; F1) echo 59 ;; F2) echo 60 ;;
    F8) echo 66 ;; F9) echo 67 ;; KP_Enter) echo 96 ;; Menu) echo 127 ;; *) die "no key code for $1" ;;
  esac
}
# keys NAME...: the keys pressed and released one after the other, with nothing between.
keys() {
  local commands=() name
  for name in "$@"; do commands+=("key $(key_code "${name}")"); done
  input "${commands[@]}"
}
key() { keys "$1"; }

# pointer_to X Y: the pointer moves there, by relative moves as a mouse's.
pointer_to() {
  local x y
  read -r x y <<<"$(ask_state pointer)"
  input "move $(($1 - x)) $(($2 - y))"
  wait_until 5 pointer_at "$1" "$2" || die "the pointer is at $(ask_state pointer), not at $1 $2"
}
pointer_at() { [ "$(ask_state pointer)" = "$1 $2" ]; }
click() {
  pointer_to "$1" "$2"
  case ${3:-1} in 1) input "button 272" ;; 3) input "button 273" ;; esac
}

# window TITLE [KEY]: the topmost window of that title: monitor (also as output), frame,
# fullscreen, focus, type (4: a modal dialog), shell, from the shell.
window() { ask_state window "$@"; }
no_window() { ! ask_state window "$1" >/dev/null 2>&1; }
focused_window() { ask_state focused; }
monitor_rect() { ask_state monitors | awk -v m="$1" '$1 == m { print $2, $3, $4, $5 }'; }

# take_shot MONITOR: the monitor's pixels in WL_WORK/shot.ppm, for shot_is.
take_shot() {
  local x y w h png=${WL_WORK}/runtime/shot.png
  read -r x y w h <<<"$(monitor_rect "$1")"
  rm -f "${png}"
  ask_state shot "${x}" "${y}" "${w}" "${h}" "${png}" && convert "${png}" "${WL_WORK}/shot.ppm"
}

# screenshot NAME: every monitor, as a person would see them, for the artefacts folder.
screenshot() {
  local png=${WL_WORK}/runtime/screen.png
  ask_state shot 0 0 $(("$(ask_state monitors | wc -l)" * OUTPUT_WIDTH)) "${OUTPUT_HEIGHT}" "${png}" &&
    cp "${png}" "${PRISMOVA_ARTEFACTS}/$1.png" && log "screenshot ${PRISMOVA_ARTEFACTS}/$1.png"
}

