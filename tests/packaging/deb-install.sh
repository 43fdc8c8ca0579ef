#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine with apt, checks that the installed
# /usr/bin/prismova starts on Xvfb and turns the screen blue, and removes the package again,
# whatever happened. Needs root (CI runs as root); skipped otherwise.
#   deb-install.sh BUILD_DIR
# Environment: DEB_DISPLAY (an X display number of this test's own, e.g. :71),
# PRISMOVA_ARTEFACTS (where the screenshot is kept).
set -euo pipefail
build_dir=$1
display=${DEB_DISPLAY:-:71}
artefacts=${PRISMOVA_ARTEFACTS:-}

if [ "$(id -u)" -ne 0 ]; then
  echo "installing a package needs root: skipped"
  exit 77
fi

work=$(mktemp -d)
# apt reads the package file as its unprivileged _apt user.
chmod 755 "${work}"
xvfb_pid=
app_pid=
installed=no
export DEBIAN_FRONTEND=noninteractive
apt_options=(-y -q -o DPkg::Lock::Timeout=120 -o Dpkg::Use-Pty=0)

cleanup() {
  local status=$?
  # Every step below runs, whatever the one before it returned.
  set +e
  if [ -n "${app_pid}" ]; then kill "${app_pid}" 2>/dev/null; wait "${app_pid}" 2>/dev/null; fi
  if [ -n "${xvfb_pid}" ]; then kill "${xvfb_pid}" 2>/dev/null; wait "${xvfb_pid}" 2>/dev/null; fi
  if [ "${installed}" = yes ]; then
    echo "removing the package"
    apt-get remove "${apt_options[@]}" prismova >"${work}/remove.log" 2>&1 ||
      { cat "${work}/remove.log" >&2; status=1; }
  fi
  rm -rf "${work}"
  exit "${status}"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

cpack --config "${build_dir}/CPackConfig.cmake" -B "${work}" >"${work}/cpack.log" 2>&1 || {
  cat "${work}/cpack.log" >&2
  exit 1
}
debs=("${work}"/prismova_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: CPack wrote no prismova_*.deb" >&2; exit 1; }

echo "installing ${debs[0]##*/}"
installed=yes
# --reinstall: a copy of the same version left installed by hand is replaced, not kept.
if ! apt-get install --reinstall "${apt_options[@]}" "${debs[0]}" >"${work}/install.log" 2>&1; then
  cat "${work}/install.log" >&2
  echo "FAIL: apt-get install" >&2
  exit 1
fi
status=$(dpkg-query --show --showformat='${Status}' prismova)
[ "${status}" = "install ok installed" ] || { echo "FAIL: dpkg status ${status}" >&2; exit 1; }
[ -x /usr/bin/prismova ] || { echo "FAIL: no /usr/bin/prismova" >&2; exit 1; }

# Without any display the program says so and ends with status 1.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/prismova 2>"${work}/nodisplay.err"
code=$?
set -e
if [ "${code}" -ne 1 ] || ! grep -q 'cannot open the display' "${work}/nodisplay.err"; then
  echo "FAIL: without a display: status ${code}, said: $(cat "${work}/nodisplay.err")" >&2
  exit 1
fi

Xvfb "${display}" -screen 0 1024x768x24 -noreset -nolisten tcp >"${work}/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  xdpyinfo -display "${display}" >/dev/null 2>&1 && break
  kill -0 "${xvfb_pid}" 2>/dev/null || { cat "${work}/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
xdpyinfo -display "${display}" >/dev/null 2>&1 || { echo "FAIL: Xvfb did not start" >&2; exit 1; }

mkdir -m 700 "${work}/runtime"
DISPLAY=${display} XDG_RUNTIME_DIR=${work}/runtime /usr/bin/prismova >"${work}/app.log" 2>&1 &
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
  echo "FAIL: the screen did not turn blue; pixel ${point} was ${pixel:-not read}" >&2
  cat "${work}/app.log" >&2
  exit 1
fi
kill -0 "${app_pid}" 2>/dev/null || { echo "FAIL: prismova ended by itself" >&2; exit 1; }
echo "the installed prismova fills the screen with blue"

kill "${app_pid}"
wait "${app_pid}" 2>/dev/null || true
app_pid=

apt-get remove "${apt_options[@]}" prismova >"${work}/remove.log" 2>&1 ||
  { cat "${work}/remove.log" >&2; exit 1; }
installed=no
status=$(dpkg-query --show --showformat='${Status}' prismova 2>/dev/null || true)
if [ -e /usr/bin/prismova ] || [[ ${status} == *" installed" ]]; then
  echo "FAIL: still installed after apt-get remove (${status})" >&2
  exit 1
fi
echo "installed, ran and removed"
