#!/usr/bin/env bash
# Builds the Debian package and checks that it would install and that what it holds runs,
# without installing it: apt resolves its dependencies in a simulation, the package unpacked
# into a temporary root holds the program's files, and the unpacked /usr/bin/prismova refuses to
# start without a display and turns the screen blue on an Xvfb of its own, in a window whose
# WM_CLASS the desktop entry names. Nothing outside its temporary folder changes: a Prismova
# installed on this machine stays as it is. Needs no root.
#   deb-install.sh BUILD_DIR
# Environment: PRISMOVA_ARTEFACTS (where the screenshot is kept).
set -euo pipefail
build_dir=$1
artefacts=${PRISMOVA_ARTEFACTS:-}

work=$(mktemp -d)
xvfb_pid=
app_pid=
installed_before=$(dpkg-query --show --showformat='${Status} ${Version}' prismova 2>/dev/null || true)

cleanup() {
  local status=$?
  set +e
  if [ -n "${app_pid}" ]; then kill "${app_pid}" 2>/dev/null; wait "${app_pid}" 2>/dev/null; fi
  if [ -n "${xvfb_pid}" ]; then kill "${xvfb_pid}" 2>/dev/null; wait "${xvfb_pid}" 2>/dev/null; fi
  rm -rf "${work}"
  exit "${status}"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "${build_dir}/CPackConfig.cmake" -B "${work}" >"${work}/cpack.log" 2>&1 || {
  cat "${work}/cpack.log" >&2
  exit 1
}
debs=("${work}"/prismova_*.deb)
deb=${debs[0]}
[ -f "${deb}" ] || fail "CPack wrote no prismova_*.deb"
echo "package ${deb##*/}"

# Without Qt's Wayland plugin the program runs on X11 only: the package asks for it, softly.
recommends=$(dpkg-deb --field "${deb}" Recommends | sed 's/ *([^)]*)//g; s/, */\n/g')
grep -Fxq qt6-wayland <<<"${recommends}" || fail "Recommends: ${recommends:-none}, lacks qt6-wayland"

# apt would take it: every dependency resolves on this system. --reinstall gives the same answer
# when this version is installed already; a simulation takes no lock and changes nothing.
if ! apt-get install --simulate --reinstall -q -o Debug::NoLocking=1 "${deb}" \
  >"${work}/simulate.log" 2>&1; then
  cat "${work}/simulate.log" >&2
  fail "apt cannot install the package"
fi
grep -q '^Inst prismova ' "${work}/simulate.log" || {
  cat "${work}/simulate.log" >&2
  fail "apt's simulation does not install prismova"
}
echo "apt resolves it: $(grep -c '^Inst ' "${work}/simulate.log") package(s) to install"

root=${work}/root
dpkg-deb --extract "${deb}" "${root}"
app_id=com.example.Prismova
expected=(
  usr/bin/prismova
  "usr/share/applications/${app_id}.desktop"
  "usr/share/metainfo/${app_id}.metainfo.xml"
  "usr/share/icons/hicolor/16x16/apps/${app_id}.png"
  "usr/share/icons/hicolor/24x24/apps/${app_id}.png"
  "usr/share/icons/hicolor/32x32/apps/${app_id}.png"
  "usr/share/icons/hicolor/48x48/apps/${app_id}.png"
  "usr/share/icons/hicolor/64x64/apps/${app_id}.png"
  "usr/share/icons/hicolor/256x256/apps/${app_id}.png"
  "usr/share/icons/hicolor/scalable/apps/${app_id}.svg"
  usr/share/man/man1/prismova.1.gz
  usr/share/doc/prismova/copyright
  usr/share/doc/prismova/changelog.gz
)
unpacked=$(cd "${root}" && find . -type f -printf '%P\n' | sort)
if [ "${unpacked}" != "$(printf '%s\n' "${expected[@]}" | sort)" ]; then
  echo "files in the package (< missing, > unexpected):" >&2
  diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "${unpacked}") | grep '^[<>]' >&2
  fail "the package does not hold exactly the program's files"
fi
program=${root}/usr/bin/prismova
[ -x "${program}" ] || fail "usr/bin/prismova is not executable"
file "${program}" | grep -q 'ELF.*, stripped' || fail "usr/bin/prismova is not stripped: $(file "${program}")"
! readelf --dynamic "${program}" | grep -Eq '\((RPATH|RUNPATH)\)' ||
  fail "usr/bin/prismova has a library search path: $(readelf --dynamic "${program}" | grep PATH)"

desktop=${root}/usr/share/applications/${app_id}.desktop
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "${desktop}")
[ "${root}/usr/bin/${exec_name}" = "${program}" ] || fail "the desktop entry runs '${exec_name}'"
wm_class=$(sed -n 's/^StartupWMClass=//p' "${desktop}")
[ -n "${wm_class}" ] || fail "the desktop entry names no StartupWMClass"
echo "unpacked: ${#expected[@]} files, the desktop entry runs ${exec_name}, class ${wm_class}"

mkdir -m 700 "${work}/runtime"
export XDG_RUNTIME_DIR=${work}/runtime

# Without any display the program says so and ends with status 1.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${program}" 2>"${work}/nodisplay.err"
code=$?
set -e
if [ "${code}" -ne 1 ] || ! grep -q '^prismova: cannot open the display' "${work}/nodisplay.err"; then
  fail "without a display: status ${code}, said: $(cat "${work}/nodisplay.err")"
fi
echo "without a display: $(head -n 1 "${work}/nodisplay.err")"

# Xvfb picks a free display number and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"${work}/display" \
  >"${work}/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "${work}/display" ] && break
  kill -0 "${xvfb_pid}" 2>/dev/null || { cat "${work}/xvfb.log" >&2; fail "Xvfb ended"; }
  sleep 0.1
done
[ -s "${work}/display" ] || fail "Xvfb did not start"
display=:$(head -n 1 "${work}/display")

env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="${display}" "${program}" \
  >"${work}/app.log" 2>&1 &
app_pid=$!

# Corners and edge midpoints: the About dialog that opens after a second sits in the middle.
points=('2,2' '1021,2' '2,765' '1021,765' '512,2' '512,765' '2,384' '1021,384')
blue=no
deadline=$((SECONDS + 15))
while [ "${SECONDS}" -lt "${deadline}" ]; do
  import -display "${display}" -window root "${work}/screen.png" 2>/dev/null || true
  if [ -f "${work}/screen.png" ]; then
    blue=yes
    for point in "${points[@]}"; do
      pixel=$(convert "${work}/screen.png" -crop "1x1+${point/,/+}" -depth 8 txt:- |
        tail -n 1 | grep -o '([0-9,]*)' | head -n 1)
      [ "${pixel}" = "(0,0,255)" ] || { blue=no; break; }
    done
    [ "${blue}" = yes ] && break
  fi
  kill -0 "${app_pid}" 2>/dev/null || break
  sleep 0.1
done
if [ -n "${artefacts}" ] && [ -f "${work}/screen.png" ]; then
  cp "${work}/screen.png" "${artefacts}/deb-install-screen.png"
fi
if [ "${blue}" != yes ]; then
  cat "${work}/app.log" >&2
  fail "the screen did not turn blue; pixel ${point} was ${pixel:-not read}"
fi
kill -0 "${app_pid}" 2>/dev/null || fail "prismova ended by itself"
echo "the unpacked prismova fills the screen with blue"

# A dock matches the window to the desktop entry by the class part of its WM_CLASS.
window=$(xwininfo -display "${display}" -root -children |
  sed -n 's/^ *\(0x[0-9a-f]*\) "Kelvador Prismova": .*/\1/p' | head -n 1)
[ -n "${window}" ] || fail "no window named Kelvador Prismova"
class=$(xprop -display "${display}" -id "${window}" WM_CLASS |
  sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[ "${class}" = "${wm_class}" ] ||
  fail "the window's WM_CLASS class is '${class}', the desktop entry says '${wm_class}'"
echo "the window's WM_CLASS class is ${class}, as the desktop entry says"

kill "${app_pid}"
wait "${app_pid}" 2>/dev/null || true
app_pid=

installed_after=$(dpkg-query --show --showformat='${Status} ${Version}' prismova 2>/dev/null || true)
[ "${installed_after}" = "${installed_before}" ] ||
  fail "the installed prismova changed: '${installed_before}' became '${installed_after}'"
echo "checked without installing; the system's prismova: ${installed_after:-none}"
