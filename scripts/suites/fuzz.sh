#!/usr/bin/env bash
# Fuzzes the store-file reader for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer, in its own clang build in build/fuzz. Prints TAP
# summary lines: one passing test when no input crashed it.
set -uo pipefail
source "$(dirname "$0")/../lib/suite.sh"
suite_phase "$@"
build=${NORVANE_FUZZ_BUILD:-"$root/build/fuzz"}
seconds=${NORVANE_FUZZ_SECONDS:-45}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

report_fuzzing() {  # pass, fail
  echo "1..1"
  if (($1)); then echo "ok 1 - memo reader fuzzing"; else echo "not ok 1 - memo reader fuzzing"; fi
  echo "# tests 1"
  report "$1" "$2"
}

if builds && [[ ! -f $build/CMakeCache.txt ]]; then
  if ! CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DNORVANE_FUZZ=ON -DNORVANE_DESKTOP=OFF -DNORVANE_BENCH=OFF >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "# fuzz build could not be configured"
    report_fuzzing 0 1
    exit 1
  fi
fi
if builds && ! cmake --build "$build" --target memo_reader_fuzz -j2 >"$log" 2>&1; then
  tail -n 30 "$log"
  echo "# fuzz build failed"
  report_fuzzing 0 1
  exit 1
fi
runs || exit 0

# Start from the seed inputs plus whatever earlier runs found.
corpus="$build/corpus"
mkdir -p "$corpus"
cp -n "$root"/tests/store/fuzz/corpus/* "$corpus"/
artifacts="$build/artifacts"
mkdir -p "$artifacts"

"$build/memo_reader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict="$root/tests/store/fuzz/memo_reader.dict" -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1
status=$?
executions=$(grep -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}')
echo "# fuzz executions: ${executions:-unknown} in ${seconds} s"
if ((status == 0)); then
  report_fuzzing 1 0
else
  grep -E -A 30 'ERROR|invariant broken|runtime error|deadly signal' "$log" | head -n 60
  echo "# crashing input kept in $artifacts"
  report_fuzzing 0 1
fi
