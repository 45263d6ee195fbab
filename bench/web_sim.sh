#!/usr/bin/env bash
# The level-20 simulation frame in WebAssembly against the native build, in the same run: the
# same program (bench/web/sim_frames.cpp) natively, in node and in a headless chromium page
# (bench/web/sim_page.mjs), in turn, ROUNDS times each; each run prints the median time a frame
# over its blocks of frames.
#   [CORES=5,6] bench/web_sim.sh [ROUNDS] [SETTLING]
#     (builds what it needs: the default preset, scripts/web.sh bench, the test runner's packages)
#
# SETTLING (30 unless told) blocks of 200 frames run first, untimed, in all three: the engine
# compiles the hot code again, optimised, while the first few thousand frames run.
# CORES: every run pinned to these cores (taskset -c), the same for all three. The engine
# compiles on background threads and chromium runs several processes, so a page pinned to one
# core shares it with all of them; give two to compare what a phone's cores give.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-5}"
settling="${2:-30}"
cmake --preset default >/dev/null
cmake --build --preset default --target bench_sim_frames -j "$(nproc)" >/dev/null
bash scripts/web.sh bench >/dev/null
# The page's run needs chromium and the test runner's packages; without chromium it is left out.
page=1
command -v chromium >/dev/null || command -v "${GALLOP_CHROMIUM:-chromium}" >/dev/null || page=0
[ "$page" = 0 ] || [ -d tests/web/node_modules ] || (cd tests/web && npm ci --no-audit --no-fund >/dev/null)
pin=()
[ -z "${CORES:-}" ] || pin=(taskset -c "$CORES")
native=build/default/bench/bench_sim_frames
wasm=build/web-node/sim_frames.js
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); node $(node --version); $(chromium --version 2>/dev/null | head -1 || true); cores ${CORES:-all}; $settling blocks settle first"
ns=()
ws=()
ps=()
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a > 0) printf "%.2f", a / b; else printf "no chromium"}'; }
for ((i = 1; i <= rounds; i++)); do
  n=$("${pin[@]}" "$native" 15 200 data "$settling")
  w=$("${pin[@]}" node "$wasm" 15 200 data "$settling")
  p=0
  [ "$page" = 0 ] || p=$("${pin[@]}" node bench/web/sim_page.mjs 15 200 "$settling")
  ns+=("$n")
  ws+=("$w")
  ps+=("$p")
  printf 'round %d: native %6.1f us  node %6.1f us (%s)  page %6.1f us (%s)\n' "$i" "$n" "$w" "$(ratio "$w" "$n")" "$p" "$(ratio "$p" "$n")"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mn=$(median "${ns[@]}")
mw=$(median "${ws[@]}")
mp=$(median "${ps[@]}")
printf 'median: native %.1f us, node %.1f us (%s), page %.1f us (%s) a frame\n' "$mn" "$mw" "$(ratio "$mw" "$mn")" "$mp" "$(ratio "$mp" "$mn")"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
