#!/usr/bin/env bash
# The page's suites: pure helpers and browser stories (Playwright with Debian's
# Chromium against build/norvane-bridge, which scripts/test has built).
set -uo pipefail
cd "$(dirname "$0")/../.."
exec node --test --test-reporter=tap --test-concurrency=1 tests/ui/
