#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary folder, checks its name and control
# fields, and runs lintian on it: no errors, warnings or infos; pedantic hints are shown.
#   deb-lintian.sh BUILD_DIR
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

cpack --config "${build_dir}/CPackConfig.cmake" -B "${work}" >"${work}/cpack.log" 2>&1 || {
  cat "${work}/cpack.log" >&2
  exit 1
}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "${build_dir}/CPackConfig.cmake")
deb=${work}/prismova_${version}_$(dpkg --print-architecture).deb
if [ ! -f "${deb}" ]; then
  fail "no ${deb##*/}; CPack wrote: $(find "${work}" -maxdepth 1 -name '*.deb' -printf '%f ')"
  exit 1
fi

field() { dpkg-deb --field "${deb}" "$1"; }
[ "$(field Package)" = prismova ] || fail "Package: $(field Package)"
[ "$(field Version)" = "${version}" ] || fail "Version: $(field Version)"
[ "$(field Maintainer)" = "Kelvador & Dravick Ltd. <packages@kdltd.example.com>" ] ||
  fail "Maintainer: $(field Maintainer)"
# Computed by dpkg-shlibdeps from the libraries the binary links.
depends=$(field Depends | sed 's/ *([^)]*)//g; s/, */\n/g')
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -Fxq "${library}" <<<"${depends}" || fail "Depends: $(field Depends) lacks ${library}"
done
contents=$(dpkg-deb --contents "${deb}")
grep -q ' \./usr/bin/prismova$' <<<"${contents}" || fail "no /usr/bin/prismova in the package"

echo "lintian on ${deb##*/}:"
lintian --allow-root --info --pedantic --fail-on error,warning,info "${deb}" || fail "lintian"

if [ "${failures}" -ne 0 ]; then exit 1; fi
echo "package ${deb##*/} is clean"
