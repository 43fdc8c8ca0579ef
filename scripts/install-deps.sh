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

# The virtual pointer's protocol description (wlr-virtual-pointer-unstable-v1.xml) comes only
# with the sources of a Rust crate: its wlroots part has a package of its own since Debian 13,
# in Debian 12 and Ubuntu 24.04 it is inside the crate's main package.
wlr_protocols_package() {
  if [ -n "$(version_of librust-wayland-protocols-wlr-dev)" ]; then
    echo librust-wayland-protocols-wlr-dev
  else
    echo librust-wayland-protocols-dev
  fi
}

group_packages() {
  case $1 in
    run)
      echo g++ cmake ninja-build pkgconf qt6-base-dev qt6-base-dev-tools qt6-base-private-dev \
        libgl-dev libx11-dev libxcb1-dev libxcb-randr0-dev libwayland-dev libwayland-bin \
        wayland-protocols libxkbcommon-dev gzip qt6-wayland
      ;;
    test)
      # X sessions with a window manager, input, screen reads and the probe's libraries
      echo xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick libx11-dev \
        libxtst-dev libxfixes-dev strace fonts-dejavu-core procps time
      # the backtrace of a test process that dies of a signal, from its core
      echo gdb
      # Wayland sessions on headless sway, and the accessibility checks over D-Bus
      echo sway swaybg grim wtype "$(wlr_protocols_package)" at-spi2-core python3-pyatspi \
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
      echo sway wtype "$(wlr_protocols_package)"
      ;;
  esac
}
# Installed without their recommends: Wine needs no 32-bit parts, and a headless gnome-shell
# (with python3-gi to drive it over D-Bus) needs no display manager or desktop applications.
group_lean_packages() {
  case $1 in
    # kwin_wayland and weston, each nested in Xvfb, need nothing of a Plasma or weston desktop
    test) echo gnome-shell python3-gi kwin-wayland weston ;;
    windows) echo wine wine64 fonts-wine ;;
  esac
}

apt=(env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then
  apt=(sudo "${apt[@]}")
fi
# The version of a package that is installed, or else the one apt would install; none if neither.
version_of() {
  local version
  version=$(dpkg-query -W -f='${db:Status-Status} ${Version}' "$1" 2>/dev/null |
    sed -n 's/^installed //p')
  [ -n "${version}" ] ||
    version=$(apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" && $2 != "(none)" { print $2 }')
  echo "${version}"
}

# A release is one we build on when it is Debian or derived from it (Ubuntu, Mint, Raspberry Pi
# OS...) and apt offers CMake 3.25 and Qt 6.4 or newer: Debian 12 and Ubuntu 24.04 do, Ubuntu
# 22.04 has only CMake 3.22 and Qt 6.2.
read -r os_like os_name <<<"$(
  # shellcheck disable=SC1091
  . /etc/os-release 2>/dev/null && echo "${ID:-} ${ID_LIKE:-}" | tr ' ' , && echo "${PRETTY_NAME:-}"
)" || true
if ! [[ ,${os_like:-}, =~ ,(debian|ubuntu), ]] || ! command -v apt-get >/dev/null; then
  echo "install-deps.sh: Prismova builds on Debian and the releases derived from it, with apt," \
    "not on ${os_name:-this system}. Nothing was installed." >&2
  exit 1
fi
# A fresh system may hold no package lists yet (a container, a root made by mmdebstrap): read
# them first, or every package looks unknown.
if [ -z "$(version_of cmake)" ] && [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -print -quit 2>/dev/null)" ]; then
  if [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null; then
    "${apt[@]}" update
  fi
fi
cmake_version=$(version_of cmake)
qt_version=$(version_of qt6-base-dev)
if ! dpkg --compare-versions "${cmake_version:-0}" ge 3.25 ||
  ! dpkg --compare-versions "${qt_version:-0}" ge 6.4; then
  echo "install-deps.sh: Prismova needs CMake 3.25 and Qt 6.4 or newer; apt offers CMake" \
    "${cmake_version:-none} and Qt ${qt_version:-none} on ${os_name:-this system}." \
    "Nothing was installed." >&2
  exit 1
fi

groups=("$@")
[ "${#groups[@]}" -gt 0 ] || groups=(run test windows bench)

packages=()
lean=()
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
  read -ra names <<<"$(group_lean_packages "${group}")"
  lean+=("${names[@]}")
done

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}
missing=()
missing_lean=()
for package in $(printf '%s\n' "${packages[@]}" | sort -u); do
  installed "${package}" || missing+=("${package}")
done
for package in $(printf '%s\n' "${lean[@]}" | sort -u); do
  installed "${package}" || missing_lean+=("${package}")
done
if [ "${#missing[@]}" -eq 0 ] && [ "${#missing_lean[@]}" -eq 0 ]; then
  exit 0
fi

echo "install-deps.sh: installing" "${missing[@]}" "${missing_lean[@]}" >&2
if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
  echo "install-deps.sh: installing them needs root: run it as root or install sudo" >&2
  exit 1
fi
# Another apt or dpkg at work holds the lock: apt waits for it (DPkg::Lock::Timeout) rather than
# failing at once.
"${apt[@]}" update
if [ "${#missing[@]}" -gt 0 ]; then
  "${apt[@]}" install -y "${missing[@]}"
fi
if [ "${#missing_lean[@]}" -gt 0 ]; then
  "${apt[@]}" install -y --no-install-recommends "${missing_lean[@]}"
fi
