#!/usr/bin/env bash
# Builds the game and prints the balance report: every level played by the perfect autopilot,
# by it without the sprint, and by simulated skilled and novice riders over several seeds.
# Extra arguments go to gallop-balance (e.g. --levels 11-20 --seeds 20, --jobs 4, --raw).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target gallop-balance >/dev/null
exec ./build/default/src/gallop-balance --quiet "$@"
