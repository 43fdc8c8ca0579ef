#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, in a Wine prefix of the build's own.
#
#   wine-run.sh --prefix DIR PROGRAM [ARGUMENTS...]  runs a console program, no display
#   wine-run.sh --prefix DIR --make                  only makes the prefix (for a GUI test)
#
# The prefix is made once and kept (a fresh one takes 5 to 30 s); runs in the same prefix wait
# for each other, and the prefix's wineserver is ended after each run. A console run also waits
# for an X session that uses the prefix (tests/windows/winsession.py holds PREFIX.session.lock
# while it runs). The program's output comes with Unix line ends; its exit status is the script's.
set -euo pipefail

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

[ "${1:-}" = --prefix ] && [ $# -ge 3 ] || {
  echo "usage: $0 --prefix DIR (--make | PROGRAM [ARGUMENTS...])" >&2
  exit 2
}
prefix=$(realpath -m "$2")
shift 2

export WINEPREFIX=${prefix}
export WINEARCH=win64
export WINEDEBUG=-all
# No prompts to install Mono or Gecko: the programs here need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

make_prefix() {
  [ -f "${prefix}/.prismova-ready" ] && return
  rm -rf "${prefix}"
  mkdir -p "${prefix}"
  timeout 180 "${wine}" wineboot -i >/dev/null 2>&1
  # A crashing program ends with its status, not with a dialog waiting for a click.
  timeout 60 "${wine}" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD \
    /d 0 /f >/dev/null 2>&1
  # Debian's Wine does not look in /usr/share/wine/fonts: without these, dialogs fall back to
  # other faces and the caption buttons lose their glyphs.
  mkdir -p "${prefix}/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf "${prefix}/drive_c/windows/Fonts/"
  timeout 60 "${wineserver}" -w
  touch "${prefix}/.prismova-ready"
}

mkdir -p "$(dirname "${prefix}")"
if [ "$1" != --make ]; then
  exec 8>"${prefix}.session.lock"
  flock -w 600 8
fi
exec 9>"${prefix}.lock"
flock -w 600 9

stop_wineserver() { "${wineserver}" -k >/dev/null 2>&1 || true; }
trap stop_wineserver EXIT

if [ "$1" = --make ]; then
  make_prefix
  exit 0
fi

# A console run: no display, so it never shares a wineserver with a GUI session.
unset DISPLAY WAYLAND_DISPLAY
make_prefix
set +e
timeout 300 "${wine}" "$@" 2>&1 </dev/null | tr -d '\r'
status=${PIPESTATUS[0]}
set -e
exit "${status}"
