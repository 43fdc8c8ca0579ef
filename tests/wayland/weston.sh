# shellcheck shell=bash
# The weston adapter of the Wayland sessions, sourced by session.sh (with WL_DESKTOP=weston):
# weston (10 or 14) with its X11 backend, its outputs as windows of a private Xvfb, as the
# session's user. Input is real X input (xdotool) that weston takes as its seat's, screenshots are
# the Xvfb's pixels (what weston drew, its cursor included), and the stacking of windows comes
# from weston's own scene graph (weston-debug, which --debug allows).
for tool in weston weston-debug Xvfb xdotool xwininfo import convert; do
  command -v "${tool}" >/dev/null ||
    skip "${tool} is not installed (packages: weston xvfb xdotool x11-utils imagemagick)"
done

# What the desktop journey needs to know of weston: two outputs, the program on the second, where
# the pointer is; weston draws no title bars and puts a dialog above the test window where it
# likes on the output. Once a dialog closes weston 10 gives the keyboard to no window while the
# dialog fades out (close-animation=fade, its default), about 1 s; weston 14 gives it back at once.
DESKTOP_OUTPUT=2
DESKTOP_OTHER_OUTPUT=1
DESKTOP_BACKGROUND=("${BACKGROUND_1[@]}")
DESKTOP_DRAWS_TITLE_BARS=0
DESKTOP_FIRST_FRAME_ORDINARY=0
DESKTOP_VERSION=$(weston --version)
DESKTOP_KEYBOARD_BACK_LATE=1
DESKTOP_FULL_SCREEN_BEFORE_FIRST_FRAME=1
DESKTOP_DIALOG_TAKES_KEYBOARD=1
[[ ! ${DESKTOP_VERSION} =~ ([0-9]+)\. ]] || ((BASH_REMATCH[1] < 14)) || DESKTOP_KEYBOARD_BACK_LATE=0
DESKTOP_DIALOG_PLACEMENT=above
start_desktop() { start_weston 2; }


# start_weston OUTPUTS: weston with that many outputs of the sessions' size side by side, no
# panel, no lock, no idle; the pointer in the middle of the last output.
start_weston() {
  start_xvfb $(($1 * OUTPUT_WIDTH)) "${OUTPUT_HEIGHT}"
  cat >"${WL_WORK}/weston.ini" <<EOF
[core]
idle-time=0
[shell]
panel-position=none
locking=false
background-color=0xff$(hex "${BACKGROUND_1[@]}" | tr -d '#')
EOF
  chmod 0644 "${WL_WORK}/weston.ini"
  # Weston 12 and later name the renderer with --renderer; --use-pixman is only an alias there.
  local renderer=--use-pixman help
  help=$(weston --help 2>&1 || true)
  [[ ${help} != *--renderer=* ]] || renderer=--renderer=pixman
  spawn "${WL_WORK}/weston.log" weston --backend=x11-backend.so "${renderer}" \
    --width="${OUTPUT_WIDTH}" --height="${OUTPUT_HEIGHT}" --output-count="$1" --debug \
    -c "${WL_WORK}/weston.ini" --socket=wayland-1
  COMPOSITOR_PID=${SPAWNED}
  unset 'STARTED_PIDS[-1]'
  SESSION_ENV+=(WAYLAND_DISPLAY=wayland-1)
  wait_until 20 test -S "${WL_WORK}/runtime/wayland-1" ||
    die "weston opened no Wayland socket: $(tail -n 5 "${WL_WORK}/weston.log")"
  start_state_server weston_state.py
  wait_until 20 x_outputs "$1" || die "weston did not open $1 output windows: $(as_session xwininfo -root -children)"
  # The X11 backend opens each output's window at 0,0: side by side as weston places them.
  local n id
  for ((n = 0; n < $1; n++)); do
    id=$(as_session xwininfo -root -children | grep -F "\"Weston Compositor - screen${n}\":" | awk '{ print $1 }')
    as_session xdotool windowmove "${id}" $((n * OUTPUT_WIDTH)) 0
  done
  wait_until 10 outputs_are "$1" || die "weston's outputs are not side by side: $(ask_state outputs)"
  pointer_to $((($1 - 1) * OUTPUT_WIDTH + OUTPUT_WIDTH / 2)) $((OUTPUT_HEIGHT / 2))
  wait_until 20 output_is "$1" "${BACKGROUND_1[@]}" || die "output $1 does not show its background: ${LAST_DIFF}"
  log "weston ${COMPOSITOR_PID}, ${DESKTOP_VERSION}, outputs: $(ask_state outputs | tr '\n' ';')"
}
x_outputs() { [ "$(as_session xwininfo -root -children | grep -c '"Weston Compositor - screen')" -eq "$1" ]; }
outputs_are() {
  local expected="" n
  for ((n = 0; n < $1; n++)); do
    expected+="screen${n} $((n * OUTPUT_WIDTH)) 0 ${OUTPUT_WIDTH} ${OUTPUT_HEIGHT}"$'\n'
  done
  [ "$(ask_state outputs)"$'\n' = "${expected}" ]
}

# Outputs are numbered from 1, left to right, as the journeys name them; weston calls them
# screen0, screen1...
output_name() { echo "screen$(($1 - 1))"; }
monitor_rect() { echo "$((($1 - 1) * OUTPUT_WIDTH)) 0 ${OUTPUT_WIDTH} ${OUTPUT_HEIGHT}"; }

# Keys go where the X pointer is, to one of weston's windows, and weston hands them to the window
# with its keyboard focus.
key() { as_session xdotool key "$1"; }
keys() { as_session xdotool key "$@"; }
pointer_to() {
  as_session xdotool mousemove "$1" "$2"
  POINTER=("$1" "$2")
}
click() {
  pointer_to "$1" "$2"
  as_session xdotool click "${3:-1}"
}
POINTER=(0 0)
# weston draws its cursor into the output's pixels: the checks of colour leave out the little
# square round the pointer (an arrow of at most 32 pixels, its tip a few pixels in).
pointer_box() {
  local left top
  read -r left top _ <<<"$(monitor_rect "$1")"
  echo "$((POINTER[0] - left - 8)) $((POINTER[1] - top - 8)) 40 40"
}

# window TITLE [KEY]: the topmost window of that title: layer, output (1, 2...), frame, order of
# the window in weston's scene, shell.
window() {
  local info
  info=$(ask_state window "$1") || return 1
  if [ $# -eq 1 ]; then echo "${info}"; else sed -n "s/^$2=//p" <<<"${info}"; fi
}
no_window() { ! window "$1" >/dev/null 2>&1; }
above() { ask_state above "$1" "$2"; }
# The keyboard's holder, as the program's protocol log tells it: weston has no query for it.
focused_window() { protocol keyboard | tail -n 1 | cut -d ' ' -f 2-; }

# take_shot OUTPUT: the output's pixels in WL_WORK/shot.ppm, for shot_is.
take_shot() {
  local x y w h
  read -r x y w h <<<"$(monitor_rect "$1")"
  as_session import -window root -crop "${w}x${h}+${x}+${y}" +repage -depth 8 "${WL_WORK}/runtime/shot.ppm" &&
    mv "${WL_WORK}/runtime/shot.ppm" "${WL_WORK}/shot.ppm"
}
screenshot() {
  as_session import -window root "${WL_WORK}/runtime/screen.png" &&
    cp "${WL_WORK}/runtime/screen.png" "${PRISMOVA_ARTEFACTS}/$1.png" &&
    log "screenshot ${PRISMOVA_ARTEFACTS}/$1.png"
}

