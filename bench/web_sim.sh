#!/usr/bin/env bash
# The level-20 simulation frame in WebAssembly (node) against the native build, in the same
# run: the same program (bench/web/sim_frames.cpp) alternately natively and in node, ROUNDS
# times each; each run prints the median time a frame over its blocks of frames.
#   bench/web_sim.sh [ROUNDS] [SETTLING]   (builds what it needs: the default preset and scripts/web.sh bench)
#
# SETTLING (30 unless told) blocks of 200 frames run first, untimed, in both: the engine
# compiles the hot code again, optimised, while the first few thousand frames run.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-5}"
settling="${2:-30}"
cmake --preset default >/dev/null
cmake --build --preset default --target bench_sim_frames -j "$(nproc)" >/dev/null
bash scripts/web.sh bench >/dev/null
native=build/default/bench/bench_sim_frames
wasm=build/web-node/sim_frames.js
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); node $(node --version); $settling blocks settle first"
ns=()
ws=()
for ((i = 1; i <= rounds; i++)); do
  n=$("$native" 15 200 data "$settling")
  w=$(node "$wasm" 15 200 data "$settling")
  ns+=("$n")
  ws+=("$w")
  printf 'round %d: native %8.1f us  wasm %8.1f us  ratio %.2f\n' "$i" "$n" "$w" "$(awk -v a="$w" -v b="$n" "BEGIN {print a / b}")"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mn=$(median "${ns[@]}")
mw=$(median "${ws[@]}")
printf 'median: native %.1f us, wasm %.1f us a frame: wasm/native %.2f\n' "$mn" "$mw" "$(awk -v a="$mw" -v b="$mn" 'BEGIN {print a / b}')"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
