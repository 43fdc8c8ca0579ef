# shellcheck shell=bash
# The KDE adapter of the Wayland sessions, sourced by session.sh (with WL_DESKTOP=kwin):
# kwin_wayland nested in a private Xvfb, its outputs as X windows side by side, on a private
# session bus, as the session's user. Input is real X input (xdotool) that kwin takes as its
# seat's, screenshots are the Xvfb's pixels (kwin leaves the cursor to X, so none is drawn), and
# window state comes from a KWin script that prints it into kwin's log.
for tool in kwin_wayland Xvfb xdotool xwininfo import dbus-daemon dbus-send; do
  command -v "${tool}" >/dev/null ||
    skip "${tool} is not installed (packages: kwin-wayland xvfb xdotool x11-utils imagemagick dbus-daemon dbus-bin)"
done
# Debian's kwin_wayland carries a file capability (to raise its own limits) that a session run
# by an unprivileged user in a container may not be granted, and exec then fails: a plain copy
# runs, without it.
install -m 0755 "$(command -v kwin_wayland)" "${WL_WORK}/bin/kwin_wayland"

# What the desktop journey needs to know of KDE: two outputs, the program on the second, where
# the pointer is; kwin alone draws no wallpaper. It draws title bars, centres a dialog on its
# parent, and hands the keyboard back at once. It makes a window full screen before its first frame,
# and gives a dialog the keyboard.
DESKTOP_OUTPUT=2
DESKTOP_OTHER_OUTPUT=1
DESKTOP_BACKGROUND=(0 0 0)
DESKTOP_DRAWS_TITLE_BARS=1
DESKTOP_FIRST_FRAME_ORDINARY=0
DESKTOP_KEYBOARD_BACK_LATE=0
DESKTOP_FULL_SCREEN_BEFORE_FIRST_FRAME=1
DESKTOP_DIALOG_TAKES_KEYBOARD=1
DESKTOP_DIALOG_PLACEMENT=centred
DESKTOP_VERSION=
start_desktop() {
  start_kwin 2
  local x y w h
  read -r x y w h <<<"$(monitor_rect "${DESKTOP_OUTPUT}")"
  [ "${x} ${y} ${w} ${h}" = "${OUTPUT_WIDTH} 0 ${OUTPUT_WIDTH} ${OUTPUT_HEIGHT}" ] ||
    die "kwin's second output is at ${x} ${y} ${w} ${h}"
}

# start_kwin OUTPUTS: kwin_wayland with that many outputs of the sessions' size side by side; the
# pointer in the middle of the last.
start_kwin() {
  start_xvfb $(($1 * OUTPUT_WIDTH)) "${OUTPUT_HEIGHT}"
  SESSION_ENV+=(DBUS_SESSION_BUS_ADDRESS="unix:path=${WL_WORK}/runtime/bus")
  spawn "${WL_WORK}/bus.log" dbus-daemon --session --nofork --address="unix:path=${WL_WORK}/runtime/bus"
  DESKTOP_PIDS=("${SPAWNED}" "${DESKTOP_PIDS[@]}")
  unset 'STARTED_PIDS[-1]'
  wait_until 10 test -S "${WL_WORK}/runtime/bus" || die "the private D-Bus daemon did not start"
  # QPainter compositing needs no GL; the scripts' print() goes to kwin's log.
  spawn "${WL_WORK}/kwin.log" KWIN_COMPOSE=Q QT_LOGGING_RULES=kwin_scripting=true \
    "${WL_WORK}/bin/kwin_wayland" --x11-display "$(session_var DISPLAY)" \
    --width "${OUTPUT_WIDTH}" --height "${OUTPUT_HEIGHT}" --output-count "$1" \
    --socket wayland-1 --no-lockscreen --no-global-shortcuts
  COMPOSITOR_PID=${SPAWNED}
  unset 'STARTED_PIDS[-1]'
  SESSION_ENV+=(WAYLAND_DISPLAY=wayland-1)
  wait_until 20 test -S "${WL_WORK}/runtime/wayland-1" ||
    die "kwin_wayland opened no Wayland socket: $(tail -n 5 "${WL_WORK}/kwin.log")"
  wait_until 20 x_outputs "$1" || die "kwin did not open $1 output windows: $(as_session xwininfo -root -children)"
  # Each output's window opens at 0,0, in the outputs' order: side by side as kwin places them.
  local n=0 id
  for id in $(as_session xwininfo -root -children | grep -F '"KDE Wayland Compositor' | awk '{ print $1 }' | sort); do
    as_session xdotool windowmove "${id}" $((n * OUTPUT_WIDTH)) 0
    n=$((n + 1))
  done
  wait_until 20 kwin_state >/dev/null || die "kwin runs no script: $(tail -n 5 "${WL_WORK}/kwin.log")"
  [ "$(kwin_state | grep -c '^output ')" -eq "$1" ] || die "kwin has not $1 outputs: $(kwin_state)"
  DESKTOP_VERSION=$(as_session "${WL_WORK}/bin/kwin_wayland" --version 2>/dev/null)
  log "kwin_wayland ${COMPOSITOR_PID}, ${DESKTOP_VERSION}, $(kwin_state | grep '^output ' | tr '\n' ';')"
  pointer_to $((($1 - 1) * OUTPUT_WIDTH + OUTPUT_WIDTH / 2)) $((OUTPUT_HEIGHT / 2))
}
x_outputs() { [ "$(as_session xwininfo -root -children | grep -c -F '"KDE Wayland Compositor')" -eq "$1" ]; }
session_var() { printf '%s\n' "${SESSION_ENV[@]}" | sed -n "s/^$1=//p" | tail -n 1; }

# kwin_state: "output X Y W H" for each output, and for each window "window TITLE" with its
# frame, full screen, active (the keyboard's), modal and the buttons its frame may offer, each
# on a line of its own as KEY=VALUE. KWin runs the script once; its lines are told apart from
# older ones by a name of their own (a query may run in a subshell: no counter would do).
kwin_state() {
  local mark
  mark="prismova-state-$(now_ms)-${BASHPID}-${RANDOM}"
  local script="${WL_WORK}/home/${mark}.js"
  cat >"${script}" <<EOF
function out(line) { print("${mark} " + line); }
// KWin 6 lists its outputs and windows as objects, KWin 5 numbers its screens and has clients.
var geometries = [];
if (workspace.screens !== undefined) {
  for (var i = 0; i < workspace.screens.length; i++) geometries.push(workspace.screens[i].geometry);
} else {
  for (var i = 0; i < workspace.numScreens; i++) geometries.push(workspace.clientArea(KWin.ScreenArea, i, 0));
}
// KWin 6 keeps geometry in fractional logical pixels (a dialog centred on 800 rows has its top
// at 244.5) and draws it, at scale 1, where each value rounds to: the pixels as seen.
function rect(g) {
  return Math.round(g.x) + " " + Math.round(g.y) + " " + Math.round(g.width) + " " + Math.round(g.height);
}
for (var i = 0; i < geometries.length; i++) out("output " + rect(geometries[i]));
var clients = workspace.windowList !== undefined ? workspace.windowList() : workspace.clientList();
for (var j = 0; j < clients.length; j++) {
  var c = clients[j];
  out("window " + c.caption);
  out("frame=" + rect(c.frameGeometry));
  // The client: KWin 5 gives only the program's surface (its buffer), inside kwin's decoration.
  out("client=" + rect(c.clientGeometry !== undefined ? c.clientGeometry : c.bufferGeometry));
  out("fullscreen=" + (c.fullScreen ? 1 : 0));
  out("active=" + (c.active ? 1 : 0));
  out("modal=" + (c.modal ? 1 : 0));
  out("minimizable=" + (c.minimizable ? 1 : 0));
  out("maximizable=" + (c.maximizable ? 1 : 0));
}
out("end");
EOF
  chmod 0644 "${script}"
  as_session dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.loadScript string:"${script}" string:"${mark}" >/dev/null || return 1
  as_session dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.start >/dev/null || return 1
  wait_until 5 grep -q "${mark} end" "${WL_WORK}/kwin.log" || return 1
  as_session dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.unloadScript string:"${mark}" >/dev/null || true
  sed -n "s/^js: ${mark} //p" "${WL_WORK}/kwin.log" | grep -v '^end$'
}

# Outputs are numbered from 1, left to right.
monitor_rect() { kwin_state | awk -v n="$1" '$1 == "output" && ++seen == n { print $2, $3, $4, $5 }'; }

key() { as_session xdotool key "$1"; }
keys() { as_session xdotool key "$@"; }
pointer_to() { as_session xdotool mousemove "$1" "$2"; }
click() { as_session xdotool mousemove "$1" "$2" click "${3:-1}"; }

# window TITLE [KEY]: frame, client, fullscreen, active, modal, minimizable, maximizable and
# output (the one that holds the frame's middle) of the newest window of that title (kwin
# numbers a second window of a caption: "TITLE <2>").
window() {
  local info x w
  info=$(kwin_state | awk -v t="window $1" '
    $0 == t || ($0 ~ / <[0-9]+>$/ && index($0, t " <") == 1) { on = 1; block = ""; next }
    /^(window|output) / { on = 0 }
    on { block = block $0 "\n" }
    END { printf "%s", block }')
  [ -n "${info}" ] || return 1
  read -r x _ w _ <<<"$(sed -n 's/^frame=//p' <<<"${info}")"
  info+=$'\n'"output=$(((x + w / 2) / OUTPUT_WIDTH + 1))"
  if [ $# -eq 1 ]; then echo "${info}"; else sed -n "s/^$2=//p" <<<"${info}"; fi
}
no_window() { ! window "$1" >/dev/null 2>&1; }
focused_window() {
  kwin_state | awk '/^window / { title = substr($0, 8); sub(/ <[0-9]+>$/, "", title) } $0 == "active=1" { print title; exit }'
}

# take_shot OUTPUT: the output's pixels in WL_WORK/shot.ppm, for shot_is.
take_shot() {
  as_session import -window root -crop "${OUTPUT_WIDTH}x${OUTPUT_HEIGHT}+$((($1 - 1) * OUTPUT_WIDTH))+0" \
    +repage -depth 8 "${WL_WORK}/runtime/shot.ppm" && mv "${WL_WORK}/runtime/shot.ppm" "${WL_WORK}/shot.ppm"
}
screenshot() {
  as_session import -window root "${WL_WORK}/runtime/screen.png" &&
    cp "${WL_WORK}/runtime/screen.png" "${PRISMOVA_ARTEFACTS}/$1.png" &&
    log "screenshot ${PRISMOVA_ARTEFACTS}/$1.png"
}

