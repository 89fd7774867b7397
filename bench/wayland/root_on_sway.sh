#!/usr/bin/env bash
# velvettide -root as an idle daemon runs it, on a private headless sway (pixman renderer)
# against the same on a private Xvfb, at one size for SECONDS seconds (default 10): the frames
# per second (on sway from the buffers attached, on Xvfb from the whole-screen puts
# seen through DAMAGE), and the CPU of velvettide and of the server (sway / Xvfb, user +
# system from /proc) as a share of one core.
#
#   bash bench/wayland/root_on_sway.sh [BUILD_DIR] [SECONDS] [WxH] [OPTION ...]
#
# OPTIONs, when given, replace -root on both servers (--background -delay 33333, say: on X
# --background is -root). bench/wayland/background_cap.sh runs it at three frame-rate caps.
#
# sway refuses root: under root it runs as nobody. The frames are counted from libwayland's
# own trace (WAYLAND_DEBUG=client), a few lines per frame.
set -euo pipefail
build="${1:-build}"
seconds="${2:-10}"
size="${3:-1920x1080}"
shift 3 2>/dev/null || shift $#
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(-root)
hack="$build/bin/velvettide"
counter="$build/bin/vt-bench-frame-counter"
for tool in "$hack" "$counter"; do
  [ -x "$tool" ] || { echo "root_on_sway: $tool is not built" >&2; exit 2; }
done
for tool in sway Xvfb; do
  command -v "$tool" >/dev/null || { echo "root_on_sway: $tool is not installed" >&2; exit 2; }
done

source "$(dirname "${BASH_SOURCE[0]}")/../bench_processes.sh"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

# ---- sway ----
start_sway "$(printf 'output HEADLESS-1 mode %s@60Hz\nxwayland disable' "$size")" root_on_sway
measure_on_sway "$hack" "${options[@]}"
kill -TERM "$hack_pid" 2>/dev/null || true; wait "$hack_pid" 2>/dev/null || true
kill "$sway_pid" 2>/dev/null || true; wait "$sway_pid" 2>/dev/null || true

# ---- Xvfb ----
start_xvfb "${size}x24" root_on_sway
"$counter" "$seconds" --wait-first 30 > "$work/count" &
counter_pid=$!
sleep 0.2
env -u WAYLAND_DISPLAY "$hack" "${options[@]}" &
x_pid=$!
pids+=("$x_pid")
sleep 1
h0=$(cpu_ticks "$x_pid"); s0=$(cpu_ticks "$xvfb"); t0=$(now)
wait "$counter_pid" || { echo "root_on_sway: no frames seen on Xvfb" >&2; exit 1; }
h1=$(cpu_ticks "$x_pid"); s1=$(cpu_ticks "$xvfb"); t1=$(now)
span=$(elapsed "$t0" "$t1")
read -r _ _ _ x_fps _ < "$work/count"
x_hack=$(share "$h0" "$h1" "$span"); x_server=$(share "$s0" "$s1" "$span")

printf '%-22s %10s %14s %14s\n' "velvettide $size" "frames/s" "velvettide %" "server %"
echo "  ${options[*]}"
printf '%-22s %10s %14s %14s\n' "sway headless" "$wl_fps" "$wl_hack" "$wl_server"
printf '%-22s %10s %14s %14s\n' "Xvfb" "$x_fps" "$x_hack" "$x_server"
