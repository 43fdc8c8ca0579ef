#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that it holds exactly the program's files
# and that they fit together: the desktop entry names the installed binary and theme icon, each
# icon has the size of its folder, and the gzipped files carry no time stamp.
#   install-tree.sh BUILD_DIR
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "${prefix}"' EXIT

cmake --install "${build_dir}" --prefix "${prefix}" >/dev/null

app_id=com.example.Prismova
expected=(
  bin/prismova
  "share/applications/${app_id}.desktop"
  "share/metainfo/${app_id}.metainfo.xml"
  "share/icons/hicolor/16x16/apps/${app_id}.png"
  "share/icons/hicolor/24x24/apps/${app_id}.png"
  "share/icons/hicolor/32x32/apps/${app_id}.png"
  "share/icons/hicolor/48x48/apps/${app_id}.png"
  "share/icons/hicolor/64x64/apps/${app_id}.png"
  "share/icons/hicolor/256x256/apps/${app_id}.png"
  "share/icons/hicolor/scalable/apps/${app_id}.svg"
  share/man/man1/prismova.1.gz
  share/doc/prismova/copyright
  share/doc/prismova/changelog.gz
)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

installed=$(cd "${prefix}" && find . -type f -printf '%P\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "${installed}" != "${wanted}" ]; then
  fail "installed files differ from the expected list (< missing, > unexpected):"
  diff <(echo "${wanted}") <(echo "${installed}") | grep '^[<>]' >&2 || true
fi

desktop=${prefix}/share/applications/${app_id}.desktop
if [ -f "${desktop}" ]; then
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "${desktop}")
  icon_name=$(sed -n 's/^Icon=//p' "${desktop}")
  [ -x "${prefix}/bin/${exec_name}" ] || fail "Exec=${exec_name} is not an installed program"
  [ "${icon_name}" = "${app_id}" ] || fail "Icon=${icon_name}, expected ${app_id}"
fi

for size in 16 24 32 48 64 256; do
  icon=${prefix}/share/icons/hicolor/${size}x${size}/apps/${app_id}.png
  [ -f "${icon}" ] || continue
  actual=$(identify -format '%wx%h' "${icon}")
  [ "${actual}" = "${size}x${size}" ] || fail "${size}x${size} icon is ${actual}"
done

for gz in share/man/man1/prismova.1.gz share/doc/prismova/changelog.gz; do
  [ -f "${prefix}/${gz}" ] || continue
  gzip --test "${prefix}/${gz}" || fail "${gz} is not a valid gzip file"
  # Bytes 4 to 7 of a gzip header hold the modification time.
  [ "$(od -An -tu4 -j4 -N4 "${prefix}/${gz}" | tr -d ' ')" = 0 ] || fail "${gz} records a time"
done
if [ -f "${prefix}/share/man/man1/prismova.1.gz" ]; then
  zcat "${prefix}/share/man/man1/prismova.1.gz" | grep -q '^\.TH PRISMOVA 1 ' ||
    fail "the manual page is not a section 1 page for prismova"
fi

# The metainfo, the desktop entry it launches and the icons, checked together as installed.
report=$(appstreamcli validate-tree --no-net "${prefix}" 2>&1 || true)
if grep -Eq '^ *(E|W):' <<<"${report}"; then
  fail "appstreamcli validate-tree on the installed files:"
  echo "${report}" >&2
fi

if [ "${failures}" -ne 0 ]; then exit 1; fi
echo "${#expected[@]} files installed and consistent"
