#!/usr/bin/env bash
# The Windows updater (WinHTTP against a loopback HTTPS server) and the
# installer, made with a stand-in program and as released, under wine: the
# CTest tests labelled "updates" in build/windows, each of which makes a wine
# prefix of its own (tests/shell/update/windows/). A failed build is one failure.
set -uo pipefail
source "$(dirname "$0")/../lib/suite.sh"
suite_phase "$@"
cd "$root"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if builds && ! "$root/scripts/build-windows" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "# the Windows build failed"
  report 0 1
  exit 1
fi
runs || exit 0
ctest --test-dir build/windows --label-regex updates --verbose --timeout 600 >"$log" 2>&1
status=$?
report_ctest_programs "$log"
exit "$status"
