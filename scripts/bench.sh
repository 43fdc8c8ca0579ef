#!/usr/bin/env bash
# Builds Prismova and the baseline clients (Release, in build/bench) and measures them side by
# side on Xvfb with openbox, then Prismova and the minimal Qt client on headless sway, on each
# Debian release asked for: this machine's own here, any other in a throwaway root that
# scripts/in-release-root.sh makes (as root; RELEASE_ROOT=DIR keeps one and reuses it).
#
#   scripts/bench.sh [--release CODENAME]... [DRIVER ARGUMENTS...]
#
# Without --release: this machine's release, then trixie. Each release prints its own tables,
# headed by the release, its Qt, sway, Xvfb and openbox, and the commit measured.
# bench/README.md says what each figure means. Driver arguments: --screen WxH (repeatable;
# default 1920x1080 and 7680x4320), --runs N, --idle-seconds S, --clicks N, --candidate PATH,
# --raw.
set -euo pipefail
cd "$(dirname "$0")/.."

releases=()
driver_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --release)
      [ -n "${2:-}" ] || {
        echo "bench.sh: --release needs a Debian codename (bookworm, trixie)" >&2
        exit 2
      }
      releases+=("$2")
      shift 2
      ;;
    *)
      driver_args+=("$1")
      shift
      ;;
  esac
done
# shellcheck disable=SC1091
this_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ "${#releases[@]}" -eq 0 ]; then
  releases=("${this_release}")
  [ "${this_release}" = trixie ] || releases+=(trixie)
fi

# The commit measured, found here: the release roots get the files without git.
if [ -z "${PRISMOVA_BENCH_COMMIT:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
  PRISMOVA_BENCH_COMMIT=$(git rev-parse --short=7 HEAD)
  [ -z "$(git status --porcelain --untracked-files=no)" ] ||
    PRISMOVA_BENCH_COMMIT+=" with changes not committed"
fi
export PRISMOVA_BENCH_COMMIT=${PRISMOVA_BENCH_COMMIT:-unknown}

# The upstream part of an installed package's version: 2:21.1.7-3+deb12u1 gives 21.1.7.
upstream_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null | sed -E 's/^[0-9]+://; s/[-+~].*//'
}

bench_here() {
  scripts/install-deps.sh run bench >&2

  local build=build/bench
  cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRISMOVA_BENCH=ON \
    -DPRISMOVA_TESTS=OFF -DPRISMOVA_WERROR=ON >/dev/null
  local targets=(prismova minimal_qt_blue bare_xlib_blue bench_driver)
  local clients=(--prismova "${build}/src/app/prismova" --minimal-qt "${build}/bench/minimal_qt_blue"
    --bare-xlib "${build}/bench/bare_xlib_blue")
  # The GTK baseline is built where GTK 3 is installed.
  if cmake --build "${build}" --target help | grep -q '^minimal_gtk_blue:'; then
    targets+=(minimal_gtk_blue)
    clients+=(--minimal-gtk "${build}/bench/minimal_gtk_blue")
  fi
  cmake --build "${build}" --target "${targets[@]}" >&2

  local screens=()
  [[ " ${driver_args[*]} " == *" --screen "* ]] || screens=(--screen 1920x1080 --screen 7680x4320)
  local heading
  # shellcheck disable=SC1091
  heading="$(. /etc/os-release && echo "${PRETTY_NAME}"): Qt $(upstream_version qt6-base-dev)"
  heading+=", sway $(upstream_version sway), Xvfb $(upstream_version xvfb)"
  heading+=" with openbox $(upstream_version openbox); commit ${PRISMOVA_BENCH_COMMIT}"
  "${build}/bench/bench_driver" "${clients[@]}" --sway --heading "${heading}" "${screens[@]}" \
    "${driver_args[@]}"
}

status=0
for release in "${releases[@]}"; do
  echo "bench.sh: measuring on ${release}" >&2
  if [ "${release}" = "${this_release}" ]; then
    bench_here || status=$?
  else
    scripts/in-release-root.sh "${release}" scripts/bench.sh --release "${release}" \
      "${driver_args[@]}" || status=$?
  fi
  [ "${release}" = "${releases[-1]}" ] || echo
done
exit "${status}"
