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
# Computed by dpkg-shlibdeps from the libraries the binary links: the packages that hold them
# here, whatever this release names them (libqt6core6, libqt6core6t64...).
multiarch=$(dpkg-architecture --query DEB_HOST_MULTIARCH)
owner() { dpkg-query --search "*/${multiarch}/$1" 2>/dev/null | sed -n '1s/[:,].*//p'; }
depends=$(field Depends | sed 's/ *([^)]*)//g; s/, */\n/g')
for library in libc.so.6 libstdc++.so.6 libQt6Core.so.6 libQt6Gui.so.6 libQt6Widgets.so.6; do
  package=$(owner "${library}")
  if [ -z "${package}" ]; then
    fail "no installed package holds ${library}"
  else
    grep -Fxq "${package}" <<<"${depends}" ||
      fail "Depends: $(field Depends) lacks ${package}, which holds ${library}"
  fi
done
# The exact private ABI of the Qt built against, by the name that Qt's package provides it here.
qt_core=$(owner libQt6Core.so.6)
abi=$(dpkg-query --show --showformat='${Provides}' "${qt_core:-none}" 2>/dev/null |
  grep -o 'qt6-base[a-z-]*-abi (= [^)]*)' || true)
if [ -z "${abi}" ]; then
  fail "${qt_core:-no package} provides no Qt private ABI package"
else
  field Depends | sed 's/, */\n/g' | grep -Fxq "${abi}" ||
    fail "Depends: $(field Depends) lacks ${abi}, which ${qt_core} provides"
fi
contents=$(dpkg-deb --contents "${deb}")
grep -q ' \./usr/bin/prismova$' <<<"${contents}" || fail "no /usr/bin/prismova in the package"

echo "lintian on ${deb##*/}:"
lintian --allow-root --info --pedantic --fail-on error,warning,info "${deb}" || fail "lintian"

if [ "${failures}" -ne 0 ]; then exit 1; fi
echo "package ${deb##*/} is clean"
