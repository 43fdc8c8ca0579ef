#!/usr/bin/env bash
# Installs the Debian package for real, as a user would: `apt-get install ./prismova_*.deb`, which
# fetches what it depends on, then checks what apt installed: the program's files are in place,
# the program starts and, with no display, says so and ends with status 1; then it removes the
# package again. It changes the system, so it runs only in a throwaway root
# (scripts/in-release-root.sh sets PRISMOVA_THROWAWAY_ROOT=1), never in the test suites.
#   deb-apt-install.sh DEB
set -euo pipefail
deb=$(realpath "$1")
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ "${PRISMOVA_THROWAWAY_ROOT:-}" = 1 ] ||
  fail "this installs packages: run it in a throwaway root (scripts/in-release-root.sh)"
[ -f "${deb}" ] || fail "no package ${deb}"
! dpkg-query --show prismova >/dev/null 2>&1 || fail "prismova is installed already"

. /etc/os-release
echo "installing ${deb##*/} on ${PRETTY_NAME}"
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
"${apt[@]}" update >/dev/null
"${apt[@]}" install -y "${deb}"

[ "$(dpkg-query --show --showformat='${db:Status-Status}' prismova)" = installed ] ||
  fail "apt did not install prismova"
echo "installed: prismova $(dpkg-query --show --showformat='${Version}' prismova), depends on" \
  "$(dpkg-query --show --showformat='${Depends}' prismova)"
[ -x /usr/bin/prismova ] || fail "no /usr/bin/prismova"
dpkg --verify prismova || fail "the installed files differ from the package's"

set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/prismova 2>/tmp/prismova.err
code=$?
set -e
if [ "${code}" -ne 1 ] || ! grep -q '^prismova: cannot open the display' /tmp/prismova.err; then
  fail "without a display: status ${code}, said: $(cat /tmp/prismova.err)"
fi
echo "the installed prismova runs: $(head -n 1 /tmp/prismova.err)"

"${apt[@]}" remove -y prismova >/dev/null
! [ -e /usr/bin/prismova ] || fail "/usr/bin/prismova is left after removing the package"
echo "removed again"
