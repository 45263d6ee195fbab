#!/usr/bin/env bash
# The browser build's figures beside the desktop's (bench/web_page.mjs): builds what is
# missing (the desktop's frame benchmark, the browser build, the test runner's packages).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/default/bench/bench_window_frame ] || { cmake --preset default >/dev/null && cmake --build --preset default -j "$(nproc)" --target bench_window_frame; }
[ -f build/web/index.html ] || bash scripts/web.sh
[ -d tests/web/node_modules ] || (cd tests/web && npm ci --no-audit --no-fund)
exec node bench/web_page.mjs "$@"
