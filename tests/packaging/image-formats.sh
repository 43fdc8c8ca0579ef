#!/usr/bin/env bash
# Checks that the committed icons and menu images are what the builds and the menu expect:
# sizes, colour types, the images of each Windows icon and how each is stored, and menu images at
# every size whose background, and only their background, is exactly the silver the menu masks out.
#   image-formats.sh SOURCE_DIR
set -euo pipefail
resources=$1/resources
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

icon_sizes=(16 24 32 48 64 256)
menu_sizes=(16 20 24 32 48)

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

# Each image of an .ico file as WIDTHxBITS:STORAGE, STORAGE being png for an image stored as a PNG
# file and dib for the classic bitmap with its mask.
ico_entries() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
for index in range(struct.unpack_from("<H", data, 4)[0]):
    width, _, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
    storage = "png" if data[offset:offset + 8] == b"\x89PNG\r\n\x1a\n" else "dib"
    print(f"{width or 256}x{bits}:{storage}")
PY
}

for icon in prismova about; do
  for size in "${icon_sizes[@]}"; do
    expect_file_type "${resources}/icons/${icon}-${size}.png" \
      "PNG image data, ${size} x ${size}, 8-bit/color RGBA"
  done
  # 8 and 32 bits up to 64 px for every colour depth Windows may draw at; 256 px at 32 bits
  # stored as a PNG file, which is how Windows reads an image of that size.
  listing=$(ico_entries "${resources}/windows/${icon}.ico" | sort -t x -k1,1n -k2,2n | tr '\n' ' ')
  expected="16x8:dib 16x32:dib 24x8:dib 24x32:dib 32x8:dib 32x32:dib 48x8:dib 48x32:dib "
  expected+="64x8:dib 64x32:dib 256x32:png "
  [ "${listing}" = "${expected}" ] || fail "${icon}.ico holds ${listing}, expected ${expected}"
  # The icon's stored images are the committed renders: the large one byte for byte.
  cmp -s <(icotool --extract --width=256 --output=- "${resources}/windows/${icon}.ico") \
    "${resources}/icons/${icon}-256.png" ||
    fail "${icon}.ico: its 256 px image is not icons/${icon}-256.png"
done

for image in menu-next menu-exit menu-about; do
  for size in "${menu_sizes[@]}"; do
    png=${resources}/images/${image}-${size}.png
    bmp=${resources}/windows/${image}-${size}.bmp
    expect_file_type "${png}" "PNG image data, ${size} x ${size}, 8-bit/color RGB,"
    expect_file_type "${bmp}" "PC bitmap, Windows 3.x format, ${size} x ${size} x 24"
    differing=$(compare -metric AE "${png}" "${bmp}" null: 2>&1 || true)
    [ "${differing}" = 0 ] || fail "${image}-${size}.bmp differs from the PNG in ${differing} pixels"

    # A size with its own drawing has it on its own grid; the others scale the 16 px drawing.
    drawing=${resources}/images/${image}-${size}.svg
    if [ -f "${drawing}" ]; then
      grep -q "width=\"${size}\" height=\"${size}\" viewBox=\"0 0 ${size} ${size}\"" "${drawing}" ||
        fail "${image}-${size}.svg is not drawn on a ${size} px grid"
    else
      drawing=${resources}/images/${image}.svg
    fi

    # White where the PNG is exactly silver, and where the drawing leaves the canvas bare.
    convert "${png}" -fx 'abs(r*255-192) < 0.5 && abs(g*255-192) < 0.5 && abs(b*255-192) < 0.5' \
      "${work}/silver.png"
    rsvg-convert --width="${size}" --height="${size}" "${drawing}" --output="${work}/drawn.png"
    convert "${work}/drawn.png" -alpha extract -threshold 0 -negate "${work}/bare.png"
    bare=$(convert "${work}/bare.png" -format '%[fx:int(mean*w*h+0.5)]' info:)
    [ "${bare}" -gt 0 ] || fail "${image}-${size}: the drawing covers the whole canvas"
    differing=$(compare -metric AE "${work}/silver.png" "${work}/bare.png" null: 2>&1 || true)
    [ "${differing}" = 0 ] ||
      fail "${image}-${size}.png: ${differing} pixels are silver inside the picture or not silver outside"
  done
done

if [ "${failures}" -ne 0 ]; then exit 1; fi
echo "icons, Windows icons and menu images at every size have the expected formats"
