#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a plain build, and one with
# AddressSanitizer and UndefinedBehaviorSanitizer; then runs every fuzz target for
# ORVALT_FUZZ_SECONDS each (default 30). Exits non-zero on any failure or finding.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
echo "== format =="
scripts/check-format.sh
jobs=${ORVALT_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DORVALT_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

echo "== plain build =="
run_suite build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizer build =="
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DORVALT_SANITIZE=ON -DORVALT_BENCH=OFF
echo "== fuzzing =="
scripts/fuzz.sh "${ORVALT_FUZZ_SECONDS:-30}"
