# shellcheck shell=bash
# The sway adapter of the Wayland sessions, sourced by session.sh (WL_DESKTOP=sway, the default):
# a headless sway with a virtual pointer and a keyboard plugged in. Window state comes from
# sway's tree (sway_state.py), screenshots from grim, pointer input through the seat and keys
# from wtype.
[ -n "${VIRTUAL_POINTER:-}" ] || skip "the virtual pointer helper was not built: ${VIRTUAL_POINTER_MISSING:-}"
for tool in sway swaymsg swaybg grim wtype; do
  command -v "${tool}" >/dev/null || skip "${tool} is not installed (packages: sway swaybg grim wtype)"
done
install -m 0755 "${VIRTUAL_POINTER}" "${WL_WORK}/bin/virtual-pointer"

# What the desktop journey needs to know of sway: one output, its background behind the program;
# sway draws title bars, floats a dialog where it likes (no placement checked), and hands the
# keyboard back at once. It makes a window full screen only once it has shown a frame, and leaves
# the keyboard with a full-screen window when a dialog appears over it (sway 1.7 and 1.10, for any
# client: a plain Qt dialog's keys are lost there), so the keys reach the dialog only through the
# program.
DESKTOP_OUTPUT=HEADLESS-1
DESKTOP_OTHER_OUTPUT=
DESKTOP_BACKGROUND=("${BACKGROUND_1[@]}")
DESKTOP_DRAWS_TITLE_BARS=1
DESKTOP_FIRST_FRAME_ORDINARY=0
DESKTOP_KEYBOARD_BACK_LATE=0
DESKTOP_FULL_SCREEN_BEFORE_FIRST_FRAME=0
DESKTOP_DIALOG_TAKES_KEYBOARD=0
DESKTOP_DIALOG_PLACEMENT=free
start_desktop() { start_sway 1; }

sm() { timeout 10 "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" swaymsg "$@"; }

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
  spawn "${WL_WORK}/sway.log" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "${WL_WORK}/sway.config"
  COMPOSITOR_PID=${SPAWNED}
  unset 'STARTED_PIDS[-1]'
  # The runtime folder is ours alone: the one Wayland socket and the one IPC socket in it are sway's.
  wait_until 10 compgen -G "${WL_WORK}/runtime/wayland-*[0-9]" ||
    die "sway did not open a Wayland socket: $(tail -n 5 "${WL_WORK}/sway.log")"
  wait_until 10 compgen -G "${WL_WORK}/runtime/sway-ipc.*.sock" || die "sway did not open its IPC socket"
  local socket ipc
  socket=$(compgen -G "${WL_WORK}/runtime/wayland-*[0-9]")
  ipc=$(compgen -G "${WL_WORK}/runtime/sway-ipc.*.sock")
  SESSION_ENV+=(WAYLAND_DISPLAY="${socket##*/}" SWAYSOCK="${ipc}")
  wait_until 10 sm -t get_version || die "sway does not answer on ${ipc}"
  start_state_server sway_state.py
  log "sway ${COMPOSITOR_PID} on ${socket##*/}, running as uid ${SESSION_UID}"
  if ((outputs > 1)); then
    sm -q create_output || die "sway did not create a second output"
    wait_until 10 ask_state get_outputs output HEADLESS-2 || die "there is no output HEADLESS-2"
  fi
  wait_until 10 output_is HEADLESS-1 "${BACKGROUND_1[@]}" || die "HEADLESS-1 does not show its background"

  spawn "${WL_WORK}/virtual-pointer.log" "${WL_WORK}/bin/virtual-pointer"
  # A keyboard that stays plugged in: each wtype call plugs one in and out, and keys get lost
  # while no other is there.
  spawn "${WL_WORK}/wtype.log" wtype -s 2000000000
  wait_until 10 seat_is "pointer keyboard" || die "the seat has no pointer and keyboard: $(ask_state get_seats seat)"
}
seat_is() { [ "$(ask_state get_seats seat)" = "$1" ]; }

# window TITLE [KEY]: the state in sway's tree (output, rect, client, frame, floating,
# fullscreen, focused, shell...), or one value of it, of the window of that title that floats
# above the others if there is one (a dialog, the error report), else of the one there is.
window() {
  local info
  info=$(ask_state get_tree window "$1" floating || ask_state get_tree window "$1") || return 1
  if [ $# -eq 1 ]; then echo "${info}"; else sed -n "s/^$2=//p" <<<"${info}"; fi
}
no_window() { ! window "$1" >/dev/null 2>&1; }
focused_window() { ask_state get_tree focused; }
monitor_rect() { ask_state get_outputs output "$1"; }

# Every output side by side, as a person would see them, for the artefacts folder.
screenshot() {
  timeout 20 "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" grim - >"${PRISMOVA_ARTEFACTS}/$1.png"
  log "screenshot ${PRISMOVA_ARTEFACTS}/$1.png"
}
take_shot() { timeout 20 "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" grim -t ppm -o "$1" - >"${WL_WORK}/shot.ppm"; }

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
key() { wt -k "$1"; }
# keys NAME...: the keys one after the other, with nothing between.
keys() {
  local arguments=() name
  for name in "$@"; do arguments+=(-k "${name}"); done
  wt "${arguments[@]}"
}
wt() { timeout 10 "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" wtype "$@" || die "wtype $* failed with status $?"; }
