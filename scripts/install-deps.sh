#!/usr/bin/env bash
# Installs the Debian packages that Prismova needs, by group:
#   scripts/install-deps.sh [run] [test] [windows] [bench]
#   run      build the program and start it (scripts/run.sh)
#   test     the Linux test suites: X and Wayland sessions, input, screen reads, packaging checks
#   windows  the Windows cross build and its tests under Wine
#   bench    the benchmark (scripts/bench.sh) beside the run group
# Without a group it installs them all.
#
# Only the packages that are missing go to apt, so nothing already installed is upgraded; when
# nothing is missing it changes nothing and needs no root. Otherwise it needs root or sudo.
set -euo pipefail

usage() {
  sed -n '2,8s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

group_packages() {
  case $1 in
    run)
      echo g++ cmake ninja-build pkgconf qt6-base-dev qt6-base-dev-tools qt6-base-private-dev \
        libgl-dev libx11-dev libxcb1-dev libxcb-randr0-dev libwayland-dev libwayland-bin \
        wayland-protocols gzip qt6-wayland
      ;;
    test)
      # X sessions with a window manager, input, screen reads and the probe's libraries
      echo xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick libx11-dev \
        libxtst-dev libxfixes-dev strace fonts-dejavu-core procps time
      # Wayland sessions on headless sway, and the accessibility checks over D-Bus
      # (the virtual pointer's protocol description comes only with the Rust crate's sources)
      echo sway swaybg grim wtype librust-wayland-protocols-dev at-spi2-core python3-pyatspi \
        dbus-daemon python3
      # icons, data files, the package and the source format
      echo librsvg2-bin icoutils desktop-file-utils appstream lintian man-db groff-base \
        dpkg-dev fakeroot file clang-format
      ;;
    windows)
      echo g++-mingw-w64-x86-64 python3 icoutils
      ;;
    bench)
      echo libgtk-3-dev pkgconf valgrind xvfb xauth openbox xdotool x11-utils x11-xserver-utils \
        libx11-dev libxtst-dev libxfixes-dev procps time
      # the same on headless sway: screencopy and the virtual pointer (their protocol
      # descriptions come only with the Rust crate's sources), keys by wtype
      echo sway wtype librust-wayland-protocols-dev
      ;;
  esac
}
# Wine comes without its recommends: no 32-bit parts are needed.
WINE_PACKAGES=(wine wine64 fonts-wine)

# CMake 3.25 and Qt 6.4 are the oldest the build takes: Debian 12 and Ubuntu 24.04 have them,
# Ubuntu 22.04 has only CMake 3.22 and Qt 6.2.
read -r os_id os_version os_name <<<"$(
  # shellcheck disable=SC1091
  . /etc/os-release 2>/dev/null && echo "${ID:--} ${VERSION_ID:--} ${PRETTY_NAME:-}"
)" || true
major=${os_version%%.*}
case ${os_id:-}:${major:-} in
  debian:-) ;; # testing and unstable carry no version
  debian:*) [[ ${major} =~ ^[0-9]+$ ]] && ((major >= 12)) || os_id=old ;;
  ubuntu:*) [[ ${major} =~ ^[0-9]+$ ]] && ((major >= 24)) || os_id=old ;;
  *) os_id=other ;;
esac
if [ "${os_id}" = old ] || [ "${os_id}" = other ]; then
  echo "install-deps.sh: Prismova builds on Debian 12 or later and Ubuntu 24.04 or later," \
    "not on ${os_name:-this system}." >&2
  echo "It needs CMake 3.25 and Qt 6.4 or newer (Ubuntu 22.04 has CMake 3.22 and Qt 6.2)." \
    "Nothing was installed." >&2
  exit 1
fi

groups=("$@")
[ "${#groups[@]}" -gt 0 ] || groups=(run test windows bench)

packages=()
wine=no
for group in "${groups[@]}"; do
  case ${group} in
    run | test | windows | bench) ;;
    -h | --help) usage ;;
    *)
      echo "install-deps.sh: no group '${group}'" >&2
      usage
      ;;
  esac
  read -ra names <<<"$(group_packages "${group}" | tr '\n' ' ')"
  packages+=("${names[@]}")
  [ "${group}" != windows ] || wine=yes
done

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}
missing=()
missing_wine=()
for package in $(printf '%s\n' "${packages[@]}" | sort -u); do
  installed "${package}" || missing+=("${package}")
done
if [ "${wine}" = yes ]; then
  for package in "${WINE_PACKAGES[@]}"; do
    installed "${package}" || missing_wine+=("${package}")
  done
fi
if [ "${#missing[@]}" -eq 0 ] && [ "${#missing_wine[@]}" -eq 0 ]; then
  exit 0
fi

echo "install-deps.sh: installing" "${missing[@]}" "${missing_wine[@]}" >&2
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -q)
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "install-deps.sh: installing them needs root: run it as root or install sudo" >&2
    exit 1
  }
  apt=(sudo "${apt[@]}")
fi
"${apt[@]}" update
if [ "${#missing[@]}" -gt 0 ]; then
  "${apt[@]}" install -y "${missing[@]}"
fi
if [ "${#missing_wine[@]}" -gt 0 ]; then
  "${apt[@]}" install -y --no-install-recommends "${missing_wine[@]}"
fi
