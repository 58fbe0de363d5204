#!/usr/bin/env bash
# Runs a Windows test program under wine on a display of its own: Xvfb and a
# wine prefix made for this run. Wine keeps one desktop per prefix, made by the
# first program started in it; in the suites' shared prefix that one has no
# display, and windows could not be created there.
#   with_display.sh <program.exe> [arguments...]
set -uo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/norvane-display-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$work/home"
mkdir -p "$HOME"
cleanup() { wineserver --kill >/dev/null 2>&1; rm -rf "$work"; }
trap cleanup EXIT
xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" bash -c 'wineboot --init >/dev/null 2>&1; wine "$@"' wine "$@"
