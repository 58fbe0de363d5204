#!/usr/bin/env bash
# End-to-end tests of the desktop window: the test build's norvane (built with
# NORVANE_AUTOMATION=ON by scripts/test in build/) under Xvfb, driven through
# WebKitWebDriver. Prints node's TAP output with its "# pass N" / "# fail N" lines.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
binary=${NORVANE_BIN:-"$root/build/norvane"}

if [[ ! -x $binary ]] || ! grep -q "automation-started" "$binary" 2>/dev/null; then
  echo "# $binary is missing or was built without NORVANE_AUTOMATION=ON"
  echo "# pass 0"
  echo "# fail 1"
  exit 1
fi

# A session bus of the suite's own: the window keeps one program at a time
# through it, and no other session's Norvane is in the way.
NORVANE_BIN=$binary NO_AT_BRIDGE=1 exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1200x24" \
  node --test --test-reporter=tap tests/shell/desktop/
