#!/usr/bin/env bash
# End-to-end tests of the desktop window: the test build's norvane (built with
# NORVANE_AUTOMATION=ON in build/, or NORVANE_BIN) under Xvfb, driven through
# WebKitWebDriver. Prints node's TAP output with its "# pass N" / "# fail N" lines.
set -uo pipefail
source "$(dirname "$0")/../lib/suite.sh"
suite_phase "$@"
cd "$root"

if builds && [[ -z ${NORVANE_BIN:-} ]]; then
  linux_build norvane norvane_other_window || { report 0 1; exit 1; }
fi
runs || exit 0
binary=${NORVANE_BIN:-"$root/build/norvane"}
if [[ ! -x $binary ]] || ! grep -q "automation-started" "$binary" 2>/dev/null; then
  echo "# $binary is missing or was built without NORVANE_AUTOMATION=ON"
  report 0 1
  exit 1
fi

# A session bus of the suite's own: the window keeps one program at a time
# through it, and no other session's Norvane is in the way. The X server
# must not reset when its last client goes (-noreset): a program started again
# at that moment cannot open the display.
NORVANE_BIN=$binary NO_AT_BRIDGE=1 exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" \
  node --test --test-reporter=tap tests/shell/desktop/
