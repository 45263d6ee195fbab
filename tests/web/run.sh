#!/usr/bin/env bash
# The browser build's checks, after scripts/web.sh:
# - the headless game built for node (build/web-node) plays the demo and a level-20 race by
#   autopilot with output byte for byte the native build's: both front ends run one game;
# - the page's own tests, tests/web/*.test.mjs (headless chromium), each run by node.
# GALLOP_NATIVE names the native game (default build/default/src/gallop).
set -euo pipefail
cd "$(dirname "$0")/../.."
NATIVE="${GALLOP_NATIVE:-build/default/src/gallop}"
NODE_GAME=build/web-node/gallop.js
[ -x "$NATIVE" ] || { echo "tests/web: no native game at $NATIVE (build the default preset first)" >&2; exit 1; }
[ -f "$NODE_GAME" ] || { echo "tests/web: no $NODE_GAME (run scripts/web.sh first)" >&2; exit 1; }
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
failed=0

# same NAME ARGS...: the two builds' standard output and exit status must be the same.
same() {
  local name="$1" a b
  shift
  local t=$SECONDS
  set +e
  "$NATIVE" "$@" --data data >"$OUT/native.out" 2>"$OUT/native.err"
  a=$?
  node "$NODE_GAME" "$@" --data data >"$OUT/node.out" 2>"$OUT/node.err"
  b=$?
  set -e
  if [ "$a" -ne 0 ] || [ "$b" -ne 0 ]; then
    echo "FAIL $name: exit status native $a, node $b"
    tail -5 "$OUT/native.err" "$OUT/node.err"
    failed=1
  elif ! cmp -s "$OUT/native.out" "$OUT/node.out"; then
    echo "FAIL $name: the outputs differ ($(wc -l <"$OUT/native.out") lines native)"
    diff "$OUT/native.out" "$OUT/node.out" | head -20
    failed=1
  else
    echo "ok   $name ($(wc -l <"$OUT/native.out") lines alike, $((SECONDS - t)) s)"
  fi
}
same "headless demo, native and WebAssembly alike" --headless --demo
same "level-20 autoplay, native and WebAssembly alike" --headless --autoplay --level 20 --seed 7

shopt -s nullglob
tests=(tests/web/*.test.mjs)
if [ ${#tests[@]} -gt 0 ]; then
  if [ -f tests/web/package.json ] && [ ! -d tests/web/node_modules ]; then
    (cd tests/web && npm ci --silent --no-audit --no-fund)
  fi
  # One file at a time (each drives its own chromium); node's runner closes with its counts.
  node --test --test-concurrency=1 --test-reporter=tap "${tests[@]}" || failed=1
fi
exit "$failed"
