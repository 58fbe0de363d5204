#!/usr/bin/env bash
# The Debian package, checked without installing it: scripts/package-linux
# makes it (a Release build in build/linux), then its files, its control data,
# the validators and lintian are checked, and the program inside it is started
# from the unpacked tree under Xvfb, with HOME and the XDG folders in a
# temporary folder, until its window shows. Prints TAP with "# pass N" / "# fail N".
set -uo pipefail
source "$(dirname "$0")/../lib/suite.sh"
suite_phase "$@"
cd "$root"

version=$(sed -nE 's/^project\(norvane VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb=build/linux/norvane_${version}_${arch}.deb
if builds; then
  if ! made=$(scripts/package-linux 2>&1); then
    tail -n 30 <<<"$made" | sed 's/^/# /'
    echo "not ok - scripts/package-linux makes the package"
    report 0 1
    exit 1
  fi
  if [[ $(tail -n 1 <<<"$made") != "$deb" ]]; then
    echo "not ok - scripts/package-linux makes $deb (it printed: $(tail -n 1 <<<"$made"))"
    report 0 1
    exit 1
  fi
fi
runs || exit 0

pass=0
fail=0
n=0
ok() { n=$((n + 1)); pass=$((pass + 1)); echo "ok $n - $1"; }
not_ok() { n=$((n + 1)); fail=$((fail + 1)); echo "not ok $n - $1"; shift; for line in "$@"; do echo "#   $line"; done; }
check() {  # description, then the command; its output is shown only on failure
  local description=$1 out
  shift
  if out=$("$@" 2>&1); then ok "$description"; else not_ok "$description"; sed 's/^/#   /' <<<"$out"; fi
}
finish() { echo "1..$n"; echo "# pass $pass"; echo "# fail $fail"; exit $((fail > 0)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/norvane-package-XXXXXX")
xvfb_pid=
app_pid=
program_pid=
cleanup() {
  # The program first: its session bus (and what the bus started) ends once
  # dbus-run-session sees it go, which a signal to dbus-run-session would skip.
  if [[ -n $app_pid ]]; then
    program_pid=${program_pid:-$(pgrep -P "$app_pid" -x norvane | head -n 1)}
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$app_pid" 2>/dev/null
  fi
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -f $deb ]]; then
  ok "scripts/package-linux made $deb"
else
  not_ok "scripts/package-linux made $deb" "there is no such file"
  finish
fi

# --- The files: the program, its entry, icons, metadata and documentation, nothing else.
# Files and links only; folders come with them.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$work/files"
app_id=com.tesselink.norvane
want=(/usr/bin/norvane /usr/share/applications/$app_id.desktop /usr/share/metainfo/$app_id.metainfo.xml
      /usr/share/icons/hicolor/scalable/apps/$app_id.svg /usr/share/man/man1/norvane.1.gz
      /usr/share/doc/norvane/changelog.gz /usr/share/doc/norvane/copyright)
for size in 16 24 32 48 64 128 256 512; do
  want+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
printf '%s\n' "${want[@]}" | sort >"$work/want"
missing=$(comm -13 "$work/files" "$work/want")
if [[ -z $missing ]]; then ok "the package holds the program, desktop entry, metadata, icons and manual page"
else not_ok "the package holds the program, desktop entry, metadata, icons and manual page" "missing: $missing"; fi
extra=$(comm -23 "$work/files" "$work/want")
if [[ -z $extra ]]; then ok "the package holds no other file (no test program, nothing outside /usr)"
else not_ok "the package holds no other file (no test program, nothing outside /usr)" $extra; fi

dpkg-deb -e "$deb" "$work/control"
scripts=$(cd "$work/control" && ls | grep -v -x -e control -e md5sums)
if [[ -z $scripts ]]; then ok "no maintainer scripts: installing, removing and purging touch no user's files"
else not_ok "no maintainer scripts: installing, removing and purging touch no user's files" "found: $scripts"; fi

# --- Control data: name, version from project(), and the libraries dpkg-shlibdeps found.
field() { dpkg-deb -f "$deb" "$1"; }
check "Package norvane, Version $version, Architecture $arch" \
  test "$(field Package) $(field Version) $(field Architecture)" = "norvane $version $arch"
depends=$(field Depends)
# The package names as dpkg-shlibdeps writes them, most with the lowest version needed.
tr ',' '\n' <<<"$depends" | sed -E 's/^ *([^ ]+).*/\1/' | sort >"$work/depends"
missing=()
for lib in libc6 libstdc++6 libgtk-3-0 libwebkit2gtk-4.1-0 libjavascriptcoregtk-4.1-0 libsoup-3.0-0 \
           libglib2.0-0 libayatana-appindicator3-1 libxtst6 libx11-6 libcurl4 libsodium23 zlib1g; do
  grep -qxF "$lib" "$work/depends" || missing+=("$lib")
done
if ((${#missing[@]} == 0)) && grep -qE '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends"; then
  ok "Depends names the shared libraries: $depends"
else
  not_ok "Depends names the shared libraries" "missing: ${missing[*]}" "Depends: $depends"
fi
check "Recommends a Korean font" grep -q 'fonts-nanum' <<<"$(field Recommends)"

# --- The files themselves.
dpkg-deb -x "$deb" "$work/root"
check "desktop-file-validate passes" desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop"
check "appstreamcli validate --no-net passes" appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml"
check "the metadata's newest release is $version" \
  grep -qE "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$work/root/usr/share/metainfo/$app_id.metainfo.xml"
check "the changelog's newest entry is $version" \
  bash -c "zcat '$work/root/usr/share/doc/norvane/changelog.gz' | head -n 1 | grep -qF 'norvane ($version) '"
wrong=()
for size in 16 24 32 48 64 128 256 512; do
  got=$(identify -format '%wx%h' "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" 2>&1)
  [[ $got == "${size}x${size}" ]] || wrong+=("${size}x${size}: $got")
done
if ((${#wrong[@]} == 0)); then ok "each PNG icon has the size its folder names"
else not_ok "each PNG icon has the size its folder names" "${wrong[@]}"; fi

lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
errors=$(grep -E '^E: ' "$work/lintian")
if [[ -z $errors ]]; then ok "lintian reports no error"; else not_ok "lintian reports no error" "$errors"; fi
grep -E '^W: ' "$work/lintian" | sed 's/^/# lintian: /'

# --- The program from the unpacked tree, started as the desktop entry says.
entry=$work/root/usr/share/applications/$app_id.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
home=$work/home
mkdir -p "$home" "$work/runtime" && chmod 700 "$work/runtime"
display=
for d in $(seq 140 199); do [[ -e /tmp/.X11-unix/X$d || -e /tmp/.X$d-lock ]] || { display=:$d; break; }; done
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# A loaded machine can take seconds to bring the server up.
for _ in $(seq 300); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display xdpyinfo >/dev/null 2>&1 || echo "# Xvfb on $display did not answer within 30 s: $(tail -n 5 "$work/xvfb.log")"
# A session bus of its own: the program keeps one instance at a time through
# it, and a Norvane of another session must not take the start over.
env -i PATH="$work/root/usr/bin:/usr/bin:/bin" DISPLAY="$display" HOME="$home" \
  XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1 LANG=C.UTF-8 \
  dbus-run-session -- sh -c "exec $exec_line" >"$work/program.log" 2>&1 &
app_pid=$!
window=
for _ in $(seq 300); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Norvane$' 2>/dev/null | head -n 1)
  [[ -n $window ]] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -n $window ]]; then
  ok "the unpacked program, started by the entry's Exec ($exec_line), shows its window"
  got=$(DISPLAY=$display xprop -id "$window" WM_CLASS 2>&1)
  if [[ $got == "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ]]; then
    ok "the window's WM_CLASS is the entry's StartupWMClass ($wm_class) in both halves"
  else
    not_ok "the window's WM_CLASS is the entry's StartupWMClass ($wm_class) in both halves" "$got"
  fi
  check "the window is 1200 x 860" \
    bash -c "DISPLAY=$display xwininfo -id $window | grep -q 'Width: 1200' && DISPLAY=$display xwininfo -id $window | grep -q 'Height: 860'"
else
  not_ok "the unpacked program, started by the entry's Exec ($exec_line), shows its window" "$(tail -n 20 "$work/program.log")"
fi
program_pid=$(pgrep -P "$app_pid" -x norvane | head -n 1)
check "the window belongs to the unpacked program, not to one found elsewhere" \
  test "$(readlink "/proc/${program_pid:-0}/exe" 2>&1)" = "$work/root/usr/bin/norvane"
finish
