#!/usr/bin/env bash
# Runs the Windows updater's tests under wine, in a wine prefix of their own
# whose root store is the only one that trusts the test server's CA:
#
#   run_updater_tests.sh <winhttp_updater_tests.exe> <trust_test_ca.exe>
#                        <stand_in_installer.exe> [gtest arguments...]
#
# Here on Linux it makes the CA and the server's certificate (openssl), starts
# the loopback HTTPS server (node), makes two minisign keys and signs the
# stand-in installer with scripts/sign-release, as a release would.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
tests_exe=$1 trust_exe=$2 stand_in_exe=$3
shift 3

work=$(mktemp -d "${TMPDIR:-/tmp}/norvane-wine-update-XXXXXX")
server_pids=()
cleanup() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# HOME too: a new prefix links its Documents to $HOME/Documents when that exists.
mkdir -p "$work/home"
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
# No proxy from this machine's environment between the updater and the server.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export no_proxy=localhost,127.0.0.1 NO_PROXY=localhost,127.0.0.1
wineboot -i >/dev/null 2>&1

fixtures=$work/fixtures
mkdir -p "$fixtures"
cd "$fixtures"

# The test CA and the server certificate for localhost.
cat >server.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
EXT
{
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem \
    -days 2 -subj "/CN=Norvane Test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr \
    -subj "/CN=localhost"
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 \
    -extfile server.ext
} >openssl.log 2>&1 || { cat openssl.log >&2; exit 1; }

# A second server whose certificate comes from a CA that nothing trusts.
{
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout other-ca.key \
    -out other-ca.pem -days 2 -subj "/CN=Untrusted Test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout other.key -out other.csr \
    -subj "/CN=localhost"
  openssl x509 -req -in other.csr -CA other-ca.pem -CAkey other-ca.key -CAcreateserial -out other.pem -days 2 \
    -extfile server.ext
} >>openssl.log 2>&1 || { cat openssl.log >&2; exit 1; }

echo '{}' >routes.json
start_server() {  # certificate, key, port file
  node "$here/../update_server.cjs" "$1" "$2" routes.json >"$3" &
  server_pids+=("$!")
  for _ in $(seq 100); do [[ -s $3 ]] && break; sleep 0.1; done
  [[ -s $3 ]] || { echo "a test server did not start" >&2; exit 1; }
}
start_server server.pem server.key port.txt
start_server other.pem other.key other-port.txt
port=$(head -n 1 port.txt)
other_port=$(head -n 1 other-port.txt)

# The release key, another key, and the stand-in installer signed as a release.
minisign -G -W -f -p trusted.pub -s trusted.key >/dev/null
minisign -G -W -f -p stranger.pub -s stranger.key >/dev/null
base64 -w 0 trusted.pub >key.txt
cp "$stand_in_exe" installer.exe
sign() {  # key, version, target, name
  "$root/scripts/sign-release" "$1" installer.exe "$2" "$3" 2>/dev/null | tr -d '\n' >"$4.b64"
  mv installer.exe.minisig "$4"
}
sign trusted.key 0.6.0 windows-x86_64 installer.minisig
sign stranger.key 0.6.0 windows-x86_64 stranger.minisig
sign trusted.key 0.6.0 linux-x86_64 linux.minisig
cp installer.exe tampered.exe
size=$(stat -c %s tampered.exe)
printf '\x5a' | dd of=tampered.exe bs=1 seek=$((size - 100)) conv=notrunc status=none
cmp -s installer.exe tampered.exe && { echo "tampering changed nothing" >&2; exit 1; }

wine "$trust_exe" "$(winepath -w "$fixtures/ca.pem")"

export NORVANE_TEST_SERVER=https://localhost:$port NORVANE_TEST_UNTRUSTED_SERVER=https://localhost:$other_port
NORVANE_TEST_FIXTURES=$(winepath -w "$fixtures")
export NORVANE_TEST_FIXTURES NORVANE_TEST_FIXTURES_UNIX=$fixtures
wine "$tests_exe" "$@"
