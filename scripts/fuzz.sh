#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each one for a bounded time. Exits non-zero on any finding: a crash, a sanitizer report,
# a failed check of the target, a leak, an input that takes over 10 s or a run over 2 GB.
#
#   scripts/fuzz.sh [--parallel] [SECONDS] [TARGET...]
#
# SECONDS per target (default 30); TARGET is any of document, calibration, settings, language,
# limits, history, live, station, json_export, csv_export (all when none is named); --parallel runs
# the targets at the same time, one core each. What a run learns stays in
# build-fuzz/fuzz/corpus/TARGET and is used again by the next run; findings land in
# build-fuzz/fuzz/findings/TARGET, and the script prints the command that replays each.
set -euo pipefail
cd "$(dirname "$0")/.."
parallel=0
if [ "${1:-}" = "--parallel" ]; then
  parallel=1
  shift
fi
seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(document calibration settings language limits history live station json_export csv_export)
fi
jobs=${ORVALT_JOBS:-$(nproc)}
dir=build-fuzz
out=$dir/fuzz

echo "== fuzz build =="
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVALT_FUZZ=ON -DORVALT_WERROR=ON -DORVALT_TESTS=OFF -DORVALT_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz_all
for t in "${targets[@]}"; do
  if [ ! -x "$out/fuzz_$t" ]; then
    echo "no fuzz target named '$t'" >&2
    exit 2
  fi
done
rm -rf "$out/seeds"
"$out/make_seeds" "$out/seeds" data

export ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp

# Runs one target; its log is $out/TARGET.log.
run_target() {
  local t=$1
  rm -rf "$out/findings/$t"
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  local dict=()
  if [ -f "fuzz/$t.dict" ]; then
    dict=("-dict=fuzz/$t.dict")
  fi
  "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/findings/$t/" "${dict[@]}" "$out/corpus/$t" "$out/seeds/$t" >"$out/$t.log" 2>&1
}

# Says how a finished run went; false on a finding.
report() {
  local t=$1 rc=$2 log=$out/$1.log
  if [ "$rc" -eq 0 ]; then
    local runs
    runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$log")
    echo "$t: ${runs:-?}, no finding; corpus $(find "$out/corpus/$t" -type f | wc -l) inputs"
    return 0
  fi
  # From the first report on: a sanitizer's, a failed check's or the fuzzer's own.
  sed -n '/^==[0-9]*==\|^==== fuzz\|runtime error\|^ERROR: libFuzzer/,$p' "$log" | grep -v '^"' | head -n 80
  echo "$t: FINDING, log in $log"
  for f in "$out/findings/$t"/*; do
    [ -e "$f" ] && echo "  replay: $out/fuzz_$t $f"
  done
  return 1
}

status=0
if [ "$parallel" -eq 1 ]; then
  echo "== fuzz ${targets[*]}, ${seconds} s each, at the same time =="
  declare -A pids
  for t in "${targets[@]}"; do
    run_target "$t" &
    pids[$t]=$!
  done
  for t in "${targets[@]}"; do
    rc=0
    wait "${pids[$t]}" || rc=$?
    report "$t" "$rc" || status=1
  done
else
  for t in "${targets[@]}"; do
    echo "== fuzz $t, ${seconds} s =="
    rc=0
    run_target "$t" || rc=$?
    report "$t" "$rc" || status=1
  done
fi
exit $status
