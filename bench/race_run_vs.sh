#!/usr/bin/env bash
# The simulation's figures (bench_race_run: one level-20 frame, the whole level-20 race) of
# this checkout against another commit's, on one machine in one run: the other commit is
# built in a worktree of its own, then both programs run in turn, pinned to the same core,
# for a few rounds. Prints each round, the medians, this build's frame as a share of the
# other's, and the load average before and after.
#
#   bench/race_run_vs.sh [COMMIT] [ROUNDS] [CORE]     (defaults: 116bbbc 3 2)
#
# 116bbbc is the headless game before the window work. KEEP=1 keeps the worktree (in
# build/vs-COMMIT) for another run.
set -euo pipefail
cd "$(dirname "$0")/.."
commit=${1:-116bbbc}
rounds=${2:-3}
core=${3:-2}
here=$PWD
base=$here/build/vs-$commit

cmake --preset default >/dev/null
cmake --build --preset default --target bench_race_run >/dev/null
if [ ! -d "$base" ]; then git worktree add --detach "$base" "$commit" >/dev/null; fi
(cd "$base" && cmake --preset default >/dev/null && cmake --build --preset default --target bench_race_run >/dev/null)

results=$(mktemp -d)
cleanup() {
  rm -rf "$results"
  if [ "${KEEP:-0}" != 1 ]; then git worktree remove --force "$base" >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), core $core, $rounds rounds"
for r in $(seq 1 "$rounds"); do
  for who in base this; do
    if [ $who = base ]; then bin=$base/build/default/bench/bench_race_run; else bin=$here/build/default/bench/bench_race_run; fi
    taskset -c "$core" "$bin" --benchmark_filter='Level20Frame|WholeLevel20Race' --benchmark_format=json \
      >"$results/$who-$r.json" 2>/dev/null
  done
  echo "round $r done, load $(cut -d' ' -f1 /proc/loadavg)"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$results" "$rounds" "$commit" <<'EOF'
import json, statistics, sys
d, rounds, commit = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def read(who):
    frame, race = [], []
    for r in range(1, rounds + 1):
        for b in json.load(open(f"{d}/{who}-{r}.json"))["benchmarks"]:
            if b["name"].startswith("BM_Level20Frame"): frame.append(b["real_time"])
            if b["name"].startswith("BM_WholeLevel20Race"): race.append(b["realtime_x"])
    return frame, race
bf, br = read("base")
tf, tr = read("this")
fmt = lambda v: " ".join(f"{x:.1f}" for x in v)
print(f"{'':22}{commit:>24}{'this build':>24}")
print(f"{'level-20 frame, us':22}{statistics.median(bf):>24.1f}{statistics.median(tf):>24.1f}   rounds: {fmt(bf)} | {fmt(tf)}")
print(f"{'whole race, x realtime':22}{statistics.median(br):>24.0f}{statistics.median(tr):>24.0f}   rounds: {fmt(br)} | {fmt(tr)}")
print(f"frame of this build / {commit}: {statistics.median(tf) / statistics.median(bf):.2f}")
EOF
