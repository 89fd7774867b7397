#!/usr/bin/env bash
# Runs one Windows program under Wine as a test: the emulator CTest puts before every test
# program of the Windows build (CMAKE_CROSSCOMPILING_EMULATOR).
#
#   wine-run.sh ROOT PROGRAM [ARGUMENTS...]
#
# Each run gets its own copy of the template prefix under ROOT (scripts/wine-prefix.sh) and,
# when VT_WINE_SCREEN=WxHxD asks for a screen, its own Xvfb (a live Wine session keeps the
# screen it started with, so prefix and X server go together). Without it the program runs
# with no display at all: the portable suites draw only on the simulated desktop. A persistent wineserver is started first,
# with its output away from CTest's pipes: a Wine session otherwise lingers for seconds after its
# last program, and CTest waits for every pipe to close. It is ended when the program is (and
# goes by itself 30 s later should this script be killed). The exit code is the program's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-prefix.sh"

root=$1
shift
mkdir -p "$root"
run=$(mktemp -d "$root/run.XXXXXX")
xvfb_pid=
cleanup() {
  WINEPREFIX=$run/prefix "$VT_WINESERVER" -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

vt_wine_copy "$root" "$run/prefix"
export WINEPREFIX=$run/prefix

unset DISPLAY
if [ -n "${VT_WINE_SCREEN:-}" ]; then
  exec 3>"$run/display"
  Xvfb -displayfd 3 -screen 0 "$VT_WINE_SCREEN" -nolisten tcp -noreset \
    </dev/null >"$run/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 200); do
    [ -s "$run/display" ] && break
    sleep 0.05
  done
  [ -s "$run/display" ] || { echo "wine-run: Xvfb did not start:" >&2; cat "$run/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$run/display")"
fi

"$VT_WINESERVER" -p30 </dev/null >/dev/null 2>&1
set +e
"$VT_WINE_LOADER" "$@"
code=$?
set -e
exit $code
