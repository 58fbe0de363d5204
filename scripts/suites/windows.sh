#!/usr/bin/env bash
# Windows x86-64: the cross-build (scripts/build-windows), then its test
# programs under wine, each run whole, once, by CTest in build/windows (the
# programs that need a display on Xvfb in a prefix of their own, the others in
# one prefix for the suite with one wine server kept alive), and the Windows
# bridge against the Linux one (tests/windows/). The updater and installer
# tests are the windows-updates suite. A failed build is one failure.
set -uo pipefail
source "$(dirname "$0")/../lib/suite.sh"
suite_phase "$@"
cd "$root"

if builds; then
  log=$(mktemp)
  if ! "$root/scripts/build-windows" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "# the Windows build failed"
    report 0 1
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  # The Windows bridge is checked against the Linux one.
  linux_build norvane-bridge || { report 0 1; exit 1; }
fi
runs || exit 0

log=$(mktemp)
wine_root=$(mktemp -d "${TMPDIR:-/tmp}/norvane-wine-XXXXXX")
mkdir -p "$wine_root/home" "$wine_root/prefix"  # the server needs its prefix folder
# HOME too: a new prefix links its Documents folder to $HOME/Documents when
# that exists, and the tests must never reach the real user's store.
wine_env=(env HOME="$wine_root/home" WINEPREFIX="$wine_root/prefix" WINEDEBUG=-all
          WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=)
# The wine server ends with the suite, however it ends; --kill only signals
# it, so it is asked again until none answers, then the prefix goes.
stop_wine() {
  local tries=0
  while "${wine_env[@]}" wineserver --kill 2>/dev/null && ((++tries < 50)); do sleep 0.1; done
  rm -rf "$wine_root" "$log"
}
trap stop_wine EXIT

"${wine_env[@]}" wineserver --persistent
"${wine_env[@]}" wineboot --init >"$log" 2>&1
"${wine_env[@]}" ctest --test-dir build/windows --label-exclude updates --verbose --timeout 600 >"$log" 2>&1
status=$?
report_ctest_programs "$log"

"${wine_env[@]}" NORVANE_BRIDGE_EXE="$root/build/windows/norvane-bridge.exe" \
  NORVANE_BRIDGE="$root/build/norvane-bridge" node --test --test-reporter=tap tests/windows/ || status=1
exit "$status"
