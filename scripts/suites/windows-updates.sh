#!/usr/bin/env bash
# The Windows updater (WinHTTP against a loopback HTTPS server) and the
# installer, under wine, over what scripts/build-windows built; each runs in a
# wine prefix of its own (tests/shell/update/windows/). Prints TAP summary lines.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/shell/update/windows
bin=$root/build/windows/tests/shell/update/windows
pass=0
fail=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# The updater's GoogleTest program, through the script that sets up its server.
bash "$here/run_updater_tests.sh" "$bin/winhttp_updater_tests.exe" "$bin/trust_test_ca.exe" \
  "$bin/stand_in_program.exe" --gtest_brief=1 >"$log" 2>&1
p=$(grep -E '^\[  PASSED  \] [0-9]+ tests?\.' "$log" | awk '{print $4}')
f=$(grep -E '^\[  FAILED  \] [0-9]+ tests?,' "$log" | awk '{print $4}')
if [[ -z $p ]]; then
  tail -n 40 "$log"
  echo "not ok - the Windows updater's tests gave no summary"
  fail=$((fail + 1))
else
  ((${f:-0} == 0)) || sed -n 's/^\[  FAILED  \] \(.*\)/not ok - \1/p' "$log" | grep -v ' tests\?, listed below'
  ((${f:-0} == 0)) || cat "$log"
  pass=$((pass + p))
  fail=$((fail + ${f:-0}))
fi

# The installer: made with a stand-in program (which shows the restart after a
# silent install), and the release installer when this build has norvane.exe.
installer_suite() {  # setup.exe, program, extra
  local rc=0 ok not_ok
  bash "$here/run_installer_test.sh" "$@" >"$log" 2>&1 || rc=$?
  cat "$log"
  ok=$(grep -c '^ok - ' "$log")
  not_ok=$(grep -c '^not ok - ' "$log")
  if ((rc != 0 && not_ok == 0)); then
    echo "not ok - the installer test stopped early: $1"
    not_ok=1
  fi
  pass=$((pass + ok))
  fail=$((fail + not_ok))
}
installer_suite "$bin/Norvane_stand-in_x64-setup.exe" "$bin/stand_in_program.exe" --restarts
version=$(sed -nE 's/^project\(norvane VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
setup=$root/build/windows/Norvane_${version}_x64-setup.exe
shipped=$root/build/windows/packaging/windows/norvane.exe  # the program as the installer carries it
if [[ -f $setup && -f $shipped ]]; then
  installer_suite "$setup" "$shipped"
else
  echo "not ok - the Windows build has no release installer $(basename "$setup") with norvane.exe"
  fail=$((fail + 1))
fi

echo "# pass $pass"
echo "# fail $fail"
