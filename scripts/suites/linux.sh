#!/usr/bin/env bash
# The Linux test build (build/, as scripts/lib/suite.sh configures it) and
# every test CTest knows there: the GoogleTest programs of tests/, one CTest
# test a case. A failed build is one failure.
set -uo pipefail
source "$(dirname "$0")/../lib/suite.sh"
suite_phase "$@"
cd "$root"

if builds; then
  linux_build || { report 0 1; exit 1; }
fi
runs || exit 0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --test-dir build --output-on-failure -j2 --timeout 600 >"$log" 2>&1
status=$?
report_ctest_tests "$log"
exit "$status"
