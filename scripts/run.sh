#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the saver.
#  - on a desktop ($DISPLAY reachable): starts `velvet-tide /s` on it; move the mouse or press
#    a key to end it;
#  - on a machine without a display: starts a private Xvfb, runs the saver there for a few
#    seconds, saves a screenshot as out/velvet-tide.png, ends the run with a 1-pixel pointer
#    move and says where the picture is; it also renders the plasma headless with
#    velvet-tide-render into out/velvet-tide-render.png.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "run: checking the Debian packages the build needs (installs any that are missing)"
bash scripts/install-deps.sh
echo "run: configuring the build in build/"
cmake -S . -B build >/dev/null
# Only what this script runs: the saver, the render tool and the screenshot tool; the tests
# and benchmarks are scripts/test.sh's business.
echo "run: building velvet-tide, velvet-tide-render and the screenshot tool (a minute or two the first time)"
cmake --build build -j"$(nproc)" --target velvet-tide velvet-tide-render vt-x-screenshot
saver="$PWD/build/bin/velvet-tide"
shot="$PWD/build/bin/vt-x-screenshot"

if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  exec "$saver" /s
fi

mkdir -p out
echo "run: no display here; rendering plasma headless into out/velvet-tide-render.png"
"$PWD/build/bin/velvet-tide-render" --png out/velvet-tide-render.png
work=$(mktemp -d)
cleanup() {
  [ -n "${saver_pid:-}" ] && kill "$saver_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "run: starting a virtual display (Xvfb) and the saver on it for a few seconds"
# Xvfb picks a free display number itself and writes it to the given descriptor.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "run: Xvfb did not start (see $work/xvfb.log)" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# A private settings folder, so the user's own settings and installed copy are left alone.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
"$saver" /s &
saver_pid=$!

# Wait until the plasma covers the screen, then a little longer so that it has moved.
for _ in $(seq 100); do
  "$shot" "$work/probe.png" >/dev/null 2>&1 && [ "$(stat -c %s "$work/probe.png")" -gt 20000 ] && break
  sleep 0.1
done
sleep 2
"$shot" out/velvet-tide.png
xdotool mousemove_relative 1 0
wait "$saver_pid"
saver_pid=
echo "Velvet Tide ran on a virtual display; its picture is in $PWD/out/velvet-tide.png"
echo "(a headless render of the plasma with the default settings: $PWD/out/velvet-tide-render.png)"
