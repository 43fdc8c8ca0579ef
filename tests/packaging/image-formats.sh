#!/usr/bin/env bash
# Checks that the committed icons and menu images are what the builds and the menu expect:
# sizes, colour types, the eight images of each Windows icon, and menu images whose background,
# and only their background, is exactly the silver the menu masks out.
#   image-formats.sh SOURCE_DIR
set -euo pipefail
resources=$1/resources
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_file_type() {
  local file=$1 expected=$2 actual
  actual=$(file -b "${file}")
  [[ ${actual} == "${expected}"* ]] || fail "${file#"${resources}"/}: ${actual}, expected ${expected}"
}

for icon in prismova about; do
  for size in 16 24 32 48; do
    expect_file_type "${resources}/icons/${icon}-${size}.png" \
      "PNG image data, ${size} x ${size}, 8-bit/color RGBA"
  done
  listing=$(icotool --list "${resources}/windows/${icon}.ico" |
    sed -E 's/.*--width=([0-9]+) .*--bit-depth=([0-9]+).*/\1x\2/' | sort -t x -k1,1n -k2,2n |
    tr '\n' ' ')
  [ "${listing}" = "16x8 16x32 24x8 24x32 32x8 32x32 48x8 48x32 " ] ||
    fail "${icon}.ico holds ${listing}"
done

for image in menu-next menu-exit menu-about; do
  png=${resources}/images/${image}.png
  expect_file_type "${png}" "PNG image data, 16 x 16, 8-bit/color RGB,"
  expect_file_type "${resources}/windows/${image}.bmp" "PC bitmap, Windows 3.x format, 16 x 16 x 24"
  differing=$(compare -metric AE "${png}" "${resources}/windows/${image}.bmp" null: 2>&1 || true)
  [ "${differing}" = 0 ] || fail "${image}.bmp differs from ${image}.png in ${differing} pixels"

  # White where the PNG is exactly silver, and where the drawing leaves the canvas bare.
  convert "${png}" -fx 'abs(r*255-192) < 0.5 && abs(g*255-192) < 0.5 && abs(b*255-192) < 0.5' \
    "${work}/silver.png"
  rsvg-convert --width=16 --height=16 "${resources}/images/${image}.svg" --output="${work}/drawn.png"
  convert "${work}/drawn.png" -alpha extract -threshold 0 -negate "${work}/bare.png"
  bare=$(convert "${work}/bare.png" -format '%[fx:int(mean*w*h+0.5)]' info:)
  [ "${bare}" -gt 0 ] || fail "${image}: the drawing covers the whole canvas, no background left"
  differing=$(compare -metric AE "${work}/silver.png" "${work}/bare.png" null: 2>&1 || true)
  [ "${differing}" = 0 ] ||
    fail "${image}.png: ${differing} pixels are silver inside the picture or not silver outside"
done

if [ "${failures}" -ne 0 ]; then exit 1; fi
echo "icons, Windows icons and menu images have the expected formats"
