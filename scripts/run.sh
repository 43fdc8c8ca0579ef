#!/usr/bin/env bash
# Installs what building and running needs if it is missing, builds Prismova without its tests
# in a build folder of its own (build/run) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset run >/dev/null
cmake --build --preset run
exec build/run/src/app/prismova
