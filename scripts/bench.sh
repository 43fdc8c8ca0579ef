#!/usr/bin/env bash
# Builds Prismova and the two baseline clients (Release, in build/bench) and measures them side by
# side on Xvfb with openbox; bench/README.md says what each figure means. Arguments go to the
# driver: --runs N, --idle-seconds S, --clicks N, --candidate PATH, --raw.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run bench

build=build/bench
cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRISMOVA_BENCH=ON \
  -DPRISMOVA_TESTS=OFF -DPRISMOVA_WERROR=ON >/dev/null
cmake --build "${build}" --target prismova minimal_qt_blue bare_xlib_blue bench_driver >&2
exec "${build}/bench/bench_driver" \
  --prismova "${build}/src/app/prismova" \
  --minimal-qt "${build}/bench/minimal_qt_blue" \
  --bare-xlib "${build}/bench/bare_xlib_blue" \
  "$@"
