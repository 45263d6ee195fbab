#!/usr/bin/env bash
# Installs what is missing, builds the game alone (no tests or benchmarks) as a release and
# runs it. Extra arguments go to gallop.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target gallop
exec ./build/release/src/gallop "$@"
