#!/usr/bin/env bash
# Installs what is missing, builds Prismova and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default -DPRISMOVA_TESTS=OFF >/dev/null
cmake --build --preset default --target prismova
exec build/default/src/app/prismova
