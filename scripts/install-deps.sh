#!/usr/bin/env bash
# Installs what building, running and testing Prismova needs on Debian 12 or Ubuntu.
# Safe to run again: apt skips what is already there. Needs root or sudo.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkgconf qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev clang-format
  # run: Wayland sessions get the native Qt platform plugin
  qt6-wayland
  # end-to-end tests and benchmark: X server, window manager, input, screen reads
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick libx11-dev libxtst-dev libxfixes-dev strace
  fonts-dejavu-core procps time
  # icons
  librsvg2-bin icoutils
  # packaging checks
  desktop-file-utils appstream lintian man-db groff-base dpkg-dev fakeroot file
  # Windows build, and its tests under Wine (driven from python3)
  g++-mingw-w64-x86-64 python3
)
# Wine comes without its recommends: no 32-bit parts are needed.
WINE_PACKAGES=(wine wine64 fonts-wine)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi

missing=()
for package in "${PACKAGES[@]}" "${WINE_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q "${PACKAGES[@]}"
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${WINE_PACKAGES[@]}"
