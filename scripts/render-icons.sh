#!/usr/bin/env bash
# Renders the icons and menu images from their SVG drawings into the PNG, ICO and BMP files
# that the builds compile in. Run it after changing an SVG and commit what it writes.
#
#   scripts/render-icons.sh [OUTPUT_DIR]
#
# OUTPUT_DIR defaults to resources/; it gets icons/, images/ and windows/ below it.
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert and icotool (icoutils).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
src=${root}/resources
out=${1:-${src}}
mkdir -p "${out}/icons" "${out}/images" "${out}/windows"

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

# The menu draws the images masked by this exact colour.
silver='rgb(192,192,192)'
# Windows icons carry each of these at 8 and 32 bits, and the large one as a PNG, as Windows
# Vista and later read it; each is a PNG for Qt and the Linux icon theme too. The sizes come from resources/rendered-sizes.txt, which the build reads too.
sizes_of() {
  local kind sizes
  while read -r kind sizes; do
    [ "${kind}" = "$1" ] && echo "${sizes}" && return
  done <"${src}/rendered-sizes.txt"
  echo "render-icons.sh: resources/rendered-sizes.txt names no $1 sizes" >&2
  exit 1
}
sizes=$(sizes_of window-icons)
read -ra icon_sizes <<<"${sizes}"
large_icon_size=256
# A menu shows its images at the size nearest to 16 px scaled to its pixels per inch.
sizes=$(sizes_of menu-images)
read -ra menu_sizes <<<"${sizes}"

# No time stamps or other metadata in the files: a render of unchanged drawings is byte for byte
# what is committed.
png_options=(-strip -define 'png:exclude-chunks=date,time')

for icon in prismova about; do
  ico_inputs=()
  for depth in 8 32; do
    ico_inputs+=(--bit-depth="${depth}")
    for size in "${icon_sizes[@]}"; do
      rgba=${work}/${icon}-${size}.png
      rsvg-convert --width="${size}" --height="${size}" "${src}/icons/${icon}.svg" \
        --output="${rgba}"
      if [ "${depth}" = 32 ]; then
        cp "${rgba}" "${out}/icons/${icon}-${size}.png"
        ico_inputs+=("${rgba}")
      else
        # A 256-colour icon has a one-bit mask: half-covered edge pixels become solid, the rest
        # transparent; no dithering, which only makes noise at these sizes.
        paletted=${work}/${icon}-${size}-8bit.png
        convert "${rgba}" -channel A -threshold 50% +channel \
          -background black -alpha background +dither -colors 255 \
          "${png_options[@]}" "PNG32:${paletted}"
        ico_inputs+=("${paletted}")
      fi
    done
  done
  large=${out}/icons/${icon}-${large_icon_size}.png
  rsvg-convert --width="${large_icon_size}" --height="${large_icon_size}" \
    "${src}/icons/${icon}.svg" --output="${large}"
  ico_inputs+=(--raw="${large}")
  icotool --create --icon --output="${out}/windows/${icon}.ico" "${ico_inputs[@]}"
done

# A menu image is drawn on a 16 px grid; sizes that are no whole multiple of it have their own
# drawing on their own grid (menu-next-20.svg), so that edges fall on whole pixels there too.
menu_drawing() {
  local image=$1 size=$2
  if [ -f "${src}/images/${image}-${size}.svg" ]; then
    echo "${src}/images/${image}-${size}.svg"
  else
    echo "${src}/images/${image}.svg"
  fi
}

for image in menu-next menu-exit menu-about; do
  for size in "${menu_sizes[@]}"; do
    rgba=${work}/${image}-${size}.png
    flat=${work}/${image}-${size}-flat.png
    rendered=${out}/images/${image}-${size}.png
    rsvg-convert --width="${size}" --height="${size}" "$(menu_drawing "${image}" "${size}")" \
      --output="${rgba}"
    convert "${rgba}" -background "${silver}" -flatten -alpha off "${flat}"
    # A picture pixel that comes out exactly silver would be masked away with the background:
    # move it one step darker.
    convert "${flat}" "${rgba}" -channel RGB \
      -fx 'v.a > 0 && abs(u.r*255-192) < 0.5 && abs(u.g*255-192) < 0.5 && abs(u.b*255-192) < 0.5 ? u - 1/255 : u' \
      +channel -alpha off -type TrueColor -depth 8 "${png_options[@]}" "PNG24:${rendered}"
    convert "${rendered}" -type TrueColor -depth 8 "BMP3:${out}/windows/${image}-${size}.bmp"
  done
done
