#!/usr/bin/env bash
# Renders every icon and menu image afresh and fails if a committed file differs from its render:
# an SVG was changed and scripts/render-icons.sh not run, or a rendered file was edited by hand.
#   renders-current.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
fresh=$(mktemp -d)
trap 'rm -rf "${fresh}"' EXIT

"${source_dir}/scripts/render-icons.sh" "${fresh}"

# Two renders of the same drawing may differ where an edge cuts a pixel: a newer librsvg or
# ImageMagick shades one or two such pixels a little differently. Allowed: pixels that differ by
# no more than rounding (FUZZ), and up to STRAY pixels per image that differ by more. A wrong
# colour, a shape moved or missing, or another size changes many pixels or the header, and fails.
FUZZ=2%
STRAY=2

# The pixels beyond FUZZ by which two images of one size differ.
differing_pixels() {
  compare -metric AE -fuzz "${FUZZ}" "$1" "$2" null: 2>&1 | awk 'NR == 1 { printf "%d", $1 }'
}

# Whether two image files show the same, within the tolerance; if not, says how they differ.
same_picture() {
  local a=$1 b=$2
  if [[ ${a} == *.ico ]]; then
    # The same images, in the same order, at the same sizes and depths.
    local list_a list_b
    list_a=$(icotool --list "${a}" | sed 's/^--[^ ]* //; s/--offset=[0-9]* //')
    list_b=$(icotool --list "${b}" | sed 's/^--[^ ]* //; s/--offset=[0-9]* //')
    [ "$(sed 's/--size=[0-9]*//' <<<"${list_a}")" = "$(sed 's/--size=[0-9]*//' <<<"${list_b}")" ] || {
      echo "its images are not the same set"
      return 1
    }
    local images index
    images=$(mktemp -d)
    mkdir "${images}/a" "${images}/b"
    icotool --extract --output="${images}/a" "${a}"
    icotool --extract --output="${images}/b" "${b}"
    index=0
    for image in "${images}"/a/*.png; do
      index=$((index + 1))
      same_picture "${image}" "${images}/b/${image##*/}" || {
        echo "    (image ${index}: ${image##*/})"
        rm -rf "${images}"
        return 1
      }
    done
    rm -rf "${images}"
    return 0
  fi
  local header_a header_b
  header_a=$(identify -format '%m %w %h %[channels] %z\n' "${a}")
  header_b=$(identify -format '%m %w %h %[channels] %z\n' "${b}")
  [ "${header_a}" = "${header_b}" ] || {
    echo "it is ${header_a}, not ${header_b}"
    return 1
  }
  local pixels
  pixels=$(differing_pixels "${a}" "${b}")
  [[ ${pixels} =~ ^[0-9]+$ ]] || {
    echo "compare read no count: $(compare -metric AE -fuzz "${FUZZ}" "${a}" "${b}" null: 2>&1)"
    return 1
  }
  [ "${pixels}" -le "${STRAY}" ] || {
    echo "${pixels} pixels differ by more than ${FUZZ}"
    return 1
  }
}

checked=0
stale=()
while IFS= read -r -d '' rendered; do
  relative=${rendered#"${fresh}"/}
  committed=${source_dir}/resources/${relative}
  checked=$((checked + 1))
  if [ ! -f "${committed}" ]; then
    stale+=("${relative} (missing)")
  elif ! cmp -s "${rendered}" "${committed}" && ! why=$(same_picture "${rendered}" "${committed}"); then
    stale+=("${relative}: ${why}")
  fi
done < <(find "${fresh}" -type f -print0)

# A rendered file that the script no longer writes is left over from an older set of sizes.
while IFS= read -r -d '' committed; do
  relative=${committed#"${source_dir}"/resources/}
  [ -f "${fresh}/${relative}" ] || stale+=("${relative} (no longer rendered)")
done < <(find "${source_dir}/resources/icons" "${source_dir}/resources/images" \
  "${source_dir}/resources/windows" -type f \( -name '*.png' -o -name '*.bmp' -o -name '*.ico' \) \
  -print0)

# 2 icons at 6 sizes as PNG, 2 ICO files, and 3 menu images at 5 sizes as PNG and as BMP.
expected=$((2 * 6 + 2 + 3 * 5 * 2))
if [ "${checked}" -ne "${expected}" ]; then
  echo "render-icons.sh wrote ${checked} files, expected ${expected}" >&2
  exit 1
fi
if [ "${#stale[@]}" -ne 0 ]; then
  echo "These files differ from a fresh render; run scripts/render-icons.sh, commit what it" \
    "writes and remove what it no longer writes:" >&2
  printf '  resources/%s\n' "${stale[@]}" >&2
  exit 1
fi
echo "all ${checked} rendered files match their drawings"

# The tolerance still sees a drawing that changed: each of these edits of the application icon,
# rendered as render-icons.sh does, must differ from the committed icon at every size, and stray
# pixels beyond STRAY must count as a difference too.
drawing=${source_dir}/resources/icons/prismova.svg
changes=(
  "a wrong colour|s/stroke=\"#fff\"/stroke=\"#eee\"/"
  "a shape moved|s|<path d=\"M4.5 8.25|<path transform=\"translate(0.5 0)\" d=\"M4.5 8.25|"
  "a shape missing|/<path d=\"M4.5 8.25/,/\\/>/d"
  "a shape of another size|s/r=\"7.5\"/r=\"7\"/"
)
missed=()
for change in "${changes[@]}"; do
  what=${change%%|*}
  sed -e "${change#*|}" "${drawing}" >"${fresh}/changed.svg"
  if cmp -s "${drawing}" "${fresh}/changed.svg"; then
    echo "the edit for ${what} no longer applies to ${drawing##*/}: update it" >&2
    exit 1
  fi
  for size in 16 32 256; do
    rsvg-convert --width="${size}" --height="${size}" "${fresh}/changed.svg" \
      --output="${fresh}/changed.png"
    if same_picture "${fresh}/changed.png" "${source_dir}/resources/icons/prismova-${size}.png" \
      >/dev/null; then
      missed+=("${what} at ${size} px")
    fi
  done
done
# Another size of image.
rsvg-convert --width=17 --height=17 "${drawing}" --output="${fresh}/changed.png"
! same_picture "${fresh}/changed.png" "${source_dir}/resources/icons/prismova-16.png" >/dev/null ||
  missed+=("a 17 px render for the 16 px icon")
# Stray pixels, far off in colour: STRAY of them pass, one more does not.
committed=${source_dir}/resources/icons/prismova-256.png
points=('0,0' '255,255' '0,255')
for count in "${STRAY}" $((STRAY + 1)); do
  draw=()
  for point in "${points[@]:0:count}"; do draw+=(-draw "point ${point}"); done
  convert "${committed}" -fill 'rgba(255,0,0,1)' "${draw[@]}" "${fresh}/stray.png"
  if [ "${count}" -le "${STRAY}" ]; then
    same_picture "${fresh}/stray.png" "${committed}" >/dev/null || missed+=("(${count} stray pixels failed)")
  else
    ! same_picture "${fresh}/stray.png" "${committed}" >/dev/null || missed+=("${count} stray pixels")
  fi
done
if [ "${#missed[@]}" -ne 0 ]; then
  echo "The comparison let these changes pass:" >&2
  printf '  %s\n' "${missed[@]}" >&2
  exit 1
fi
echo "a wrong colour, a moved, missing or resized shape, another size and $((STRAY + 1)) stray" \
  "pixels each fail; ${STRAY} stray pixels pass"
