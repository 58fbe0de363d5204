#!/usr/bin/env bash
# The page's suites: pure helpers and browser stories (Playwright with Debian's
# Chromium against the headless bridge). Builds only the bridge, and nothing
# when NORVANE_BRIDGE names one.
set -uo pipefail
source "$(dirname "$0")/../lib/suite.sh"
suite_phase "$@"
cd "$root"

if builds && [[ -z ${NORVANE_BRIDGE:-} ]]; then
  linux_build norvane-bridge || { report 0 1; exit 1; }
fi
runs || exit 0
exec node --test --test-reporter=tap --test-concurrency=1 tests/ui/
