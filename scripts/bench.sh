#!/usr/bin/env bash
# Builds Prismova and the baseline clients (Release, in build/bench) and measures them side by
# side on Xvfb with openbox, then Prismova and the minimal Qt client on headless sway;
# bench/README.md says what each figure means. Arguments go to the driver: --screen WxH
# (repeatable; default 1920x1080 and 7680x4320), --runs N, --idle-seconds S, --clicks N,
# --candidate PATH, --raw.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run bench

build=build/bench
cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRISMOVA_BENCH=ON \
  -DPRISMOVA_TESTS=OFF -DPRISMOVA_WERROR=ON >/dev/null
targets=(prismova minimal_qt_blue bare_xlib_blue bench_driver)
clients=(--prismova "${build}/src/app/prismova" --minimal-qt "${build}/bench/minimal_qt_blue"
  --bare-xlib "${build}/bench/bare_xlib_blue")
# The GTK baseline is built where GTK 3 is installed.
if cmake --build "${build}" --target help | grep -q '^minimal_gtk_blue:'; then
  targets+=(minimal_gtk_blue)
  clients+=(--minimal-gtk "${build}/bench/minimal_gtk_blue")
fi
cmake --build "${build}" --target "${targets[@]}" >&2

screens=()
[[ " $* " == *" --screen "* ]] || screens=(--screen 1920x1080 --screen 7680x4320)
exec "${build}/bench/bench_driver" "${clients[@]}" --sway "${screens[@]}" "$@"
