#!/usr/bin/env bash
# The Windows installer under wine, in a wine prefix of its own:
#
#   run_installer_test.sh <setup.exe> <the program it installs> [--restarts]
#
# A silent install (/S) puts norvane.exe and the uninstaller into
# %LOCALAPPDATA%\Programs\Norvane, a shortcut into the Start menu and an
# uninstall entry into the user's registry; with --restarts the installed
# program (a stand-in that records its start in NORVANE_TEST_MARKER) must have
# been started again. A silent uninstall then removes all of that, while a
# memos.json placed in Documents\Norvane beforehand stays byte for byte.
set -euo pipefail
# A step that fails before any check ran would otherwise end the test without a word.
trap 'echo "not ok - line $LINENO: $BASH_COMMAND ended with status $?"' ERR
setup=$1 program=$2 restarts=${3:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/norvane-wine-installer-XXXXXX")
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home"
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
export NORVANE_TEST_MARKER=$work/started.txt
wineboot -i >/dev/null 2>&1

failures=0
check() {  # description, then the test command
  local what=$1
  shift
  if "$@"; then
    echo "ok - $what"
  else
    echo "not ok - $what"
    failures=$((failures + 1))
  fi
}
exists() { [[ -e $1 ]]; }
absent() { [[ ! -e $1 ]]; }
registry_has() { wine reg query "$1" >/dev/null 2>&1; }
registry_lacks() { ! wine reg query "$1" >/dev/null 2>&1; }

user_dir=$(winepath -u "$(wine cmd /c 'echo %USERPROFILE%' | tr -d '\r')")
local_dir=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')")
start_menu=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' | tr -d '\r')")/Microsoft/Windows/Start\ Menu/Programs
installed=$local_dir/Programs/Norvane
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Norvane'

# The user's memos, there before the program is ever installed.
memos=$user_dir/Documents/Norvane/memos.json
mkdir -p "$(dirname "$memos")"
printf '[{"id":"3f1c","title":"회의 메모","content":"10시 회의실 B"}]\n' >"$memos"
cp "$memos" "$work/memos.before"

wine "$setup" /S
check "installs norvane.exe into %LOCALAPPDATA%\\Programs\\Norvane" cmp -s "$program" "$installed/norvane.exe"
check "installs the uninstaller" exists "$installed/uninstall.exe"
check "adds the Start-menu shortcut" exists "$start_menu/Norvane.lnk"
check "registers the uninstaller for the user" registry_has "$uninstall_key"
if [[ $restarts == --restarts ]]; then
  lines() { grep -c . "$NORVANE_TEST_MARKER" 2>/dev/null || true; }
  wait_lines() { for _ in $(seq 150); do (($(lines) >= $1)) && return; sleep 0.1; done; }
  wait_lines 1
  started() { grep -q 'Programs\\Norvane\\norvane.exe' "$NORVANE_TEST_MARKER"; }
  check "starts the installed program after a silent install" started

  # An update: the installer is started while the program still runs (long
  # enough to outlast the installer's own start), and must wait for it to end
  # before it installs and starts it again.
  NORVANE_TEST_LINGER_MS=5000 wine "$installed/norvane.exe" &
  wait_lines 2
  rc=0
  wine "$setup" /S || rc=$?
  wait_lines 4
  check "a silent update succeeds while the old program still runs" test "$rc" -eq 0
  waited() {
    [[ $(sed -n 3p "$NORVANE_TEST_MARKER") == ended ]] && sed -n 4p "$NORVANE_TEST_MARKER" | grep -q '^started '
  }
  check "it waits for the old program to end, then starts the new one" waited
fi
# Whatever the installed program does under wine, it must not hold its file
# while the uninstaller runs.
wineserver -k >/dev/null 2>&1 || true

wine "$installed/uninstall.exe" /S
# The uninstaller runs from a copy of itself and returns at once.
for _ in $(seq 150); do [[ -e $installed ]] || break; sleep 0.2; done
check "the silent uninstall removes the program folder" absent "$installed"
check "the silent uninstall removes the shortcut" absent "$start_menu/Norvane.lnk"
check "the silent uninstall removes the uninstall entry" registry_lacks "$uninstall_key"
check "Documents\\Norvane\\memos.json stays byte for byte" cmp -s "$work/memos.before" "$memos"

if ((failures)); then
  echo "$failures installer check(s) failed"
  exit 1
fi
echo "installer: all checks passed"
