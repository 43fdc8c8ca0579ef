#!/usr/bin/env bash
# Runs a command on another Debian release, in a throwaway root made with mmdebstrap from the
# mirror that this machine's apt uses: the way CI proves that the README's commands work there.
#
#   scripts/in-release-root.sh [--copy FILE]... RELEASE [COMMAND...]
#
# As root; COMMAND is scripts/test.sh unless given. The root is made fresh under build/roots/ and
# holds a clean copy of the source tree in /src, where COMMAND runs: the files git knows, none of
# this tree's build output, so the builds there start from nothing; each FILE is copied beside
# them. /proc, /sys, /dev, /dev/pts, and fresh tmpfs /dev/shm and /tmp are mounted; everything is
# unmounted and removed afterwards, whatever COMMAND's status. What the builds kept (artefacts/
# folders, test logs, packages in build/package/) is copied out first, to
# build/roots/RELEASE-results/. COMMAND sees PRISMOVA_THROWAWAY_ROOT=1: it may install packages.
#
# Environment:
#   RELEASE_ROOT=DIR  use and keep this root instead of a fresh one: made on the first run, reused
#                     after that (a faster loop while working on a release's failures).
#   CI                passed on to COMMAND, as are PRISMOVA_*, CMAKE_BUILD_PARALLEL_LEVEL and
#                     CTEST_PARALLEL_LEVEL.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

extra_files=()
while [ "${1:-}" = --copy ]; do
  [ -f "${2:-}" ] || {
    echo "in-release-root.sh: --copy needs a file, not '${2:-}'" >&2
    exit 2
  }
  extra_files+=("$(realpath "$2")")
  shift 2
done
[ $# -ge 1 ] || {
  sed -n '5p' "$0" | sed 's/^# *//' >&2
  exit 2
}
release=$1
shift
command=("$@")
[ "${#command[@]}" -gt 0 ] || command=(scripts/test.sh)
[ "$(id -u)" -eq 0 ] || {
  echo "in-release-root.sh: making a root and mounting into it needs root" >&2
  exit 1
}

phase_start=${SECONDS}
phase() {
  echo "in-release-root.sh: $1 took $((SECONDS - phase_start)) s" >&2
  phase_start=${SECONDS}
}

# The first Debian archive that apt reads, in either sources format.
mirror() {
  local file
  for file in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "${file}" ] || continue
    if [[ ${file} == *.sources ]]; then
      # deb822: the URIs of a stanza whose suites are Debian's (not its security archive).
      awk 'tolower($1) == "uris:" { uri = $2 } tolower($1) == "suites:" { suites = $0 }
           /^$/ { if (uri ~ /\/debian\/?$/ && suites !~ /security/) { print uri; exit }; uri = "" }
           END { if (uri ~ /\/debian\/?$/ && suites !~ /security/) print uri }' "${file}"
    else
      awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\/.*\/debian\/?$/) { print $i; exit } }' \
        "${file}"
    fi
  done | head -n 1
}

roots=${source_dir}/build/roots
mkdir -p "${roots}"
keep=no
if [ -n "${RELEASE_ROOT:-}" ]; then
  root=$(realpath -m "${RELEASE_ROOT}")
  keep=yes
else
  root=$(mktemp -d "${roots}/${release}.XXXXXX")
fi
results=${roots}/${release}-results

mounted=()
cleanup() {
  local status=$?
  set +e
  # Build folders of the run: what the tests kept, for a look after the root is gone.
  if [ -d "${root}/src/build" ]; then
    rm -rf "${results}"
    mkdir -p "${results}"
    (cd "${root}/src/build" && find . -maxdepth 4 \( -path '*/artefacts' -o -path '*/Testing/Temporary' \
      -o -path ./package \) -type d -print0 | xargs -0 -r cp -r --parents -t "${results}")
  fi
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" || umount --lazy "${mounted[i]}" ||
      echo "in-release-root.sh: could not unmount ${mounted[i]}" >&2
  done
  # Never remove through a mount that is still there: /dev is the machine's own.
  if grep -qF " ${root}/" /proc/self/mounts; then
    echo "in-release-root.sh: mounts remain under ${root}; it is left in place" >&2
    status=1
  elif [ "${keep}" = no ]; then
    rm -rf --one-file-system "${root}"
  fi
  exit "${status}"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

if [ ! -x "${root}/usr/bin/apt-get" ]; then
  command -v mmdebstrap >/dev/null || {
    echo "in-release-root.sh: installing mmdebstrap" >&2
    DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 install -y mmdebstrap
  }
  source=$(mirror)
  [ -n "${source}" ] || {
    echo "in-release-root.sh: no Debian mirror found in /etc/apt/sources.list*" >&2
    exit 1
  }
  echo "in-release-root.sh: making a ${release} root from ${source} in ${root}" >&2
  mmdebstrap --variant=apt --quiet "${release}" "${root}" "${source}"
  phase "making the root"
fi

# A clean copy of the sources: the files git tracks, and new ones it does not ignore.
# A kept root keeps its build folders, nothing else; the copies keep their times, so that the
# builds there are incremental.
mkdir -p "${root}/src"
find "${root}/src" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
if git rev-parse --git-dir >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    xargs -0 cp --parents -d --preserve=timestamps -t "${root}/src"
else
  # A tree without git (an unpacked archive): all of it but the build folders.
  tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "${root}/src"
fi
[ "${#extra_files[@]}" -eq 0 ] || cp -t "${root}/src" "${extra_files[@]}"
phase "copying the sources"

mount_in() {
  local target=${root}$1
  shift
  mkdir -p "${target}"
  mount "$@" "${target}"
  mounted+=("${target}")
}
mount_in /proc -t proc proc
mount_in /sys -t sysfs sysfs
mount_in /dev --bind /dev
mount --make-rprivate "${root}/dev"
mount_in /dev/pts --bind /dev/pts
# Fresh and shared by everyone, as on a booted system: sway's buffers live in /dev/shm.
mount_in /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_in /tmp -t tmpfs -o mode=1777,nosuid,nodev tmpfs
cp /etc/resolv.conf "${root}/etc/resolv.conf" 2>/dev/null || true

environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
  LANG=C.UTF-8 TERM=dumb PRISMOVA_THROWAWAY_ROOT=1)
[ -z "${CI:-}" ] || environment+=("CI=${CI}")
while IFS='=' read -r name _; do
  environment+=("${name}=${!name}")
done < <(env | grep -E '^(PRISMOVA_[A-Z_]*|CMAKE_BUILD_PARALLEL_LEVEL|CTEST_PARALLEL_LEVEL)=' || true)

echo "in-release-root.sh: running ${command[*]} in the ${release} root" >&2
set +e
chroot "${root}" /usr/bin/env -i "${environment[@]}" /bin/sh -c 'cd /src && exec "$@"' sh \
  "${command[@]}"
status=$?
set -e
phase "${command[*]}"
exit "${status}"
