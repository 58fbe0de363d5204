# What scripts/test and the suites in scripts/suites/ share: the builds the
# suites need, and the one place that reads test runners' results. Sourced;
# sets `root` to the checkout.
#
# A suite prints its results as TAP summary lines, "# pass N" and "# fail N"
# (node's test runner does so with --test-reporter=tap); a suite made of
# several runs prints one pair a run. scripts/test adds up every pair a suite
# prints (tally_suite).

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# A suite runs in two phases: "build" makes what its tests need, "run" runs
# them over what is built; with no phase named it does both. scripts/test runs
# the two apart, so that the time limit is the tests' alone. A suite calls
# `suite_phase "$@"` first, then asks `builds` and `runs`.
suite_phase() {  # [build | run]
  phase=${1:-both}
  case $phase in
    build | run | both) ;;
    *) echo "$(basename "$0"): unknown phase \"$phase\" (build, run or none)" >&2; exit 2 ;;
  esac
}
builds() { [[ $phase != run ]]; }
runs() { [[ $phase != build ]]; }

# One pair of summary lines.
report() {  # passed, failed
  echo "# pass $1"
  echo "# fail $2"
}

# Configures the Linux test build in build/ and builds `targets` (everything
# when none are named), through ccache when it is installed. On failure prints
# the end of the build's output and returns non-zero.
linux_build() {  # [target ...]
  local log launchers=() targets=() t
  command -v ccache >/dev/null && launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  for t in "$@"; do targets+=(--target "$t"); done
  log=$(mktemp)
  if cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNORVANE_WERROR=ON \
       -DNORVANE_AUTOMATION=ON "${launchers[@]}" >"$log" 2>&1 &&
     cmake --build "$root/build" -j2 "${targets[@]}" >>"$log" 2>&1; then
    rm -f "$log"
  else
    tail -n 60 "$log"
    echo "# the Linux build failed${1:+ (${*})}"
    rm -f "$log"
    return 1
  fi
}

# The results of a CTest run whose tests are one test each (the Linux build,
# where every GoogleTest case is a CTest test of its own), from its summary
# line; the log is shown without the tests that passed, and a "not ok" line
# names each that did not. A log without a summary is one failure.
report_ctest_tests() {  # log
  grep -E -v '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$1"
  sed -n -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .*\*\*\*([A-Za-z]+).*/not ok - \1 (\2)/p' "$1"
  local summary
  summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [[ -z $summary ]]; then
    tail -n 40 "$1"
    echo "not ok - CTest gave no summary"
    report 0 1
    return
  fi
  local failed total
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
  report $((total - failed)) "$failed"
}

# The results of a CTest run, made with --verbose, whose tests are whole
# programs (the Windows build): each program's own results, read from
# GoogleTest's summary ("[  PASSED  ] N tests.", "[  FAILED  ] N tests,") or
# from TAP lines ("ok - ...", "not ok - ..."). A program that did not pass
# without saying which of its tests failed (it crashed, timed out or printed
# no summary) is one failure. Prints a line a program, and the output of those
# that failed.
report_ctest_programs() {  # log
  awk '
    function number(field) { sub(/:$/, "", field); return field }
    /^[0-9]+: / { n = number($1); output[n] = output[n] "  " substr($0, length($1) + 2) "\n" }
    /^[0-9]+: \[  PASSED  \] [0-9]+ tests?\./ { passed[n] += $5; said[n] = 1 }
    /^[0-9]+: \[  FAILED  \] [0-9]+ tests?, listed below/ { failed[n] += $5; said[n] = 1 }
    /^[0-9]+: ok - / { passed[n]++; said[n] = 1 }
    /^[0-9]+: not ok - / { failed[n]++; said[n] = 1; print substr($0, length($1) + 2) }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      n = $0; sub(/^ *[0-9]+\/[0-9]+ Test +#/, "", n); sub(/:.*/, "", n)
      name[n] = $0; sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name[n]); sub(/ .*/, "", name[n])
      ok[n] = ($0 ~ / Passed +[0-9.]+ sec$/)
      order[++count] = n
    }
    END {
      for (i = 1; i <= count; i++) {
        n = order[i]
        p = passed[n] + 0; f = failed[n] + 0
        if (!ok[n]) {
          printf "%s", output[n]
          if (f == 0) f = 1  # it crashed, timed out or printed no summary
          print "not ok - " name[n]
        } else if (!said[n]) p = 1
        print name[n] ": " p " passed, " f " failed"
        total_passed += p; total_failed += f
      }
      if (count == 0) { print "not ok - CTest ran no test"; total_failed = 1 }
      print "# pass " total_passed + 0
      print "# fail " total_failed + 0
    }' "$1"
}

# Adds up the summary pairs in a suite's output; a suite that printed none, or
# that ended with an error while reporting no failure, counts as one failure.
# Sets `suite_passed` and `suite_failed`.
tally_suite() {  # log, exit status
  suite_passed=$(awk '/^# pass [0-9]+$/ { s += $3 } END { print s + 0 }' "$1")
  suite_failed=$(awk '/^# fail [0-9]+$/ { s += $3 } END { print s + 0 }' "$1")
  if ! grep -q -E '^# (pass|fail) [0-9]+$' "$1"; then
    tail -n 30 "$1"
    echo "not ok - the suite reported no results"
    suite_failed=$((suite_failed + 1))
  elif (($2 != 0 && suite_failed == 0)); then
    echo "not ok - the suite ended with status $2 but reported no failure"
    suite_failed=1
  fi
}
