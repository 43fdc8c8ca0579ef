#!/usr/bin/env bash
# Renders every icon and menu image afresh and fails if a committed file differs from its render:
# an SVG was changed and scripts/render-icons.sh not run, or a rendered file was edited by hand.
#   renders-current.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
fresh=$(mktemp -d)
trap 'rm -rf "${fresh}"' EXIT

"${source_dir}/scripts/render-icons.sh" "${fresh}"

# What a file shows: its format and channels and every pixel of every image in it. Two files that
# differ only in how a newer library compressed the same pixels describe the same.
describe() {
  local file=$1
  if [[ ${file} == *.ico ]]; then
    local images
    images=$(mktemp -d)
    icotool --list "${file}"
    icotool --extract --output="${images}" "${file}"
    for image in "${images}"/*.png; do
      convert "${image}" -depth 8 rgba:- | sha256sum
    done
    rm -rf "${images}"
  else
    identify -format '%m %w %h %[channels] %z\n' "${file}"
    convert "${file}" -depth 8 rgba:- | sha256sum
  fi
}

checked=0
stale=()
while IFS= read -r -d '' rendered; do
  relative=${rendered#"${fresh}"/}
  committed=${source_dir}/resources/${relative}
  checked=$((checked + 1))
  if [ ! -f "${committed}" ]; then
    stale+=("${relative} (missing)")
  elif ! cmp -s "${rendered}" "${committed}" &&
    [ "$(describe "${rendered}")" != "$(describe "${committed}")" ]; then
    stale+=("${relative}")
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
