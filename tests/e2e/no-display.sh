#!/usr/bin/env bash
# Without a usable display the program refuses to start, fast and without a core, and says in
# one or two lines on stderr what is wrong and what to try: no display named, no X server, no
# Wayland compositor, or no Wayland plugin for Qt (the qt6-wayland package missing).
set -euo pipefail
# shellcheck source=SCRIPTDIR/session.sh
source "$(dirname "$0")/session.sh"

# A display number that no server on this machine holds.
for number in $(seq 90 199); do
  [ -e "/tmp/.X11-unix/X${number}" ] || [ -e "/tmp/.X${number}-lock" ] || break
done
missing=:${number}

# The same program on a Qt without the Wayland plugin, as on a system without qt6-wayland: a
# copy of it with a qt.conf beside it that points at Qt's plugins less the Wayland ones.
system_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
[ -d "${system_plugins}/platforms" ] || die "no Qt platform plugins in '${system_plugins}'"
no_wayland=${E2E_WORK}/no-wayland
mkdir -p "${no_wayland}/plugins/platforms"
for entry in "${system_plugins}"/*; do
  case ${entry##*/} in
    platforms | wayland-*) ;;
    *) ln -s "${entry}" "${no_wayland}/plugins/" ;;
  esac
done
for plugin in "${system_plugins}"/platforms/*; do
  case ${plugin##*/} in
    libqwayland*) ;;
    *) ln -s "${plugin}" "${no_wayland}/plugins/platforms/" ;;
  esac
done
printf '[Paths]\nPlugins = %s\n' "${no_wayland}/plugins" >"${no_wayland}/qt.conf"
cp "${PRISMOVA}" "${no_wayland}/prismova"

# what | which Qt | the environment | what the message must say: grep -E patterns, ';' between
cases=(
  "no display named|full||DISPLAY"
  "an X display that does not exist|full|DISPLAY=${missing}|no X server.*DISPLAY=${missing};check that DISPLAY"
  "X11 asked for with no DISPLAY|full|QT_QPA_PLATFORM=xcb|DISPLAY is not set;set DISPLAY"
  "a Wayland socket that does not exist|full|WAYLAND_DISPLAY=prismova-nowhere|no Wayland compositor.*WAYLAND_DISPLAY=prismova-nowhere;QT_QPA_PLATFORM=xcb"
  "Wayland asked for with no WAYLAND_DISPLAY|full|QT_QPA_PLATFORM=wayland|no Wayland compositor.*wayland-0"
  "neither the Wayland socket nor the X display exists|full|WAYLAND_DISPLAY=prismova-nowhere DISPLAY=${missing}|no Wayland compositor.*prismova-nowhere.*no X server.*DISPLAY=${missing}"
  "Wayland without the Wayland plugin|no-wayland|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=prismova-nowhere|Wayland plugin is not installed;install.*qt6-wayland;QT_QPA_PLATFORM=xcb"
  "a Wayland session without the Wayland plugin and no X server|no-wayland|WAYLAND_DISPLAY=prismova-nowhere DISPLAY=${missing}|Wayland plugin is not installed.*no X server.*DISPLAY=${missing};install.*qt6-wayland"
  "a platform plugin Qt does not have|full|QT_QPA_PLATFORM=prismova-nowhere|Qt platform plugin \"prismova-nowhere\""
)
for row in "${cases[@]}"; do
  IFS='|' read -r what qt assignments patterns <<<"${row}"
  program=${PRISMOVA}
  [ "${qt}" = full ] || program=${no_wayland}/prismova
  read -ra environment <<<"${assignments}"
  status=0
  timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
    "${environment[@]}" "${program}" >"${E2E_WORK}/stdout" 2>"${E2E_WORK}/stderr" || status=$?
  said=$(cat "${E2E_WORK}/stderr")
  [ "${status}" -ne 124 ] || die "${what}: the program hung"
  [ "${status}" -eq 1 ] || die "${what}: exit status ${status}, expected 1"
  lines=$(wc -l <"${E2E_WORK}/stderr")
  ((lines == 1 || lines == 2)) || die "${what}: ${lines} lines on stderr: ${said}"
  head -n 1 "${E2E_WORK}/stderr" | grep -q '^prismova: cannot open the display: ' ||
    die "${what}: the first line does not say it cannot open the display: ${said}"
  IFS=';' read -ra expected <<<"${patterns}"
  for pattern in "${expected[@]}"; do
    grep -qE -- "${pattern}" "${E2E_WORK}/stderr" || die "${what}: no '${pattern}' in: ${said}"
  done
  [ ! -s "${E2E_WORK}/stdout" ] || die "${what}: wrote to stdout"
  log "${what}: status ${status}"
  sed 's/^/     /' "${E2E_WORK}/stderr"
done

# Without the plugin a Wayland session with XWayland still gets the program, on X11: that is
# why the package only recommends qt6-wayland.
start_x
PRISMOVA=${no_wayland}/prismova WAYLAND_DISPLAY=prismova-nowhere start_prismova
xp wait-screen 0 0 255 20000 >/dev/null || die "without the Wayland plugin the screen did not turn blue"
log "without the Wayland plugin it runs on the X server at ${DISPLAY}"
kill -TERM "${PRISMOVA_PID}"
expect_exit "without the Wayland plugin, SIGTERM" 143
