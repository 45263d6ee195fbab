#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test in the normal build and in the
# address/undefined sanitizer build, then builds the browser version (scripts/web.sh) and
# runs its checks (tests/web/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"
for preset in default asan; do
  echo "== ${preset} build"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  echo "== ${preset} tests"
  ctest --preset "${preset}" -j "${jobs}"
done
echo "== web build"
bash scripts/web.sh
echo "== web tests"
bash tests/web/run.sh
