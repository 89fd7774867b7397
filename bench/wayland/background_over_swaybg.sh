#!/usr/bin/env bash
# velvettide --background on a private headless sway (pixman renderer) that runs a wallpaper
# program as Debian's stock config does (`output * bg ... solid_color`: swaybg), at one size for
# SECONDS seconds (default 10): whether the plasma shows (grim's picture of the output's middle
# against swaybg's colour), the frames per second it was asked for (frame callbacks, from
# libwayland's trace), and the CPU of velvettide and of sway as a share of one core. A build
# whose wallpaper sits under swaybg draws unseen: that is the cost this measures.
#
#   bash bench/wayland/background_over_swaybg.sh [BUILD_DIR] [SECONDS] [WxH] [VELVETTIDE]
#
# VELVETTIDE: another build's program to measure (default BUILD_DIR/bin/velvettide).
set -euo pipefail
build="${1:-build}"
seconds="${2:-10}"
size="${3:-1920x1080}"
hack="${4:-$build/bin/velvettide}"
[ -x "$hack" ] || { echo "background_over_swaybg: $hack is not built" >&2; exit 2; }
for tool in sway swaybg grim; do
  command -v "$tool" >/dev/null || { echo "background_over_swaybg: $tool is not installed" >&2; exit 2; }
done

source "$(dirname "${BASH_SOURCE[0]}")/../bench_processes.sh"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

# swaybg's colour: what the middle of the output shows while the plasma is hidden.
start_sway "$(printf 'output HEADLESS-1 mode %s@60Hz\noutput * bg #2050a0 solid_color\nxwayland disable' "$size")" \
  background_over_swaybg
client=(env XDG_RUNTIME_DIR="$rt" WAYLAND_DISPLAY=wayland-1 DISPLAY=)
header="P6
${size%x*} ${size#*x}
255
"
middle() {  # the output's middle pixel as grim sees it, RRGGBB
  "${client[@]}" grim -o HEADLESS-1 -t ppm - | tail -c +$(( ${#header} + 1 )) |
    od -An -tx1 -v -j $(( ( ${size#*x} / 2 * ${size%x*} + ${size%x*} / 2 ) * 3 )) -N3 | tr -d ' \n'
}
for _ in $(seq 200); do [ "$(middle)" = 2050a0 ] && break; sleep 0.05; done
[ "$(middle)" = 2050a0 ] || { echo "background_over_swaybg: swaybg does not show" >&2; exit 1; }

measure_on_sway "$hack" --background
shown=hidden
[ "$(middle)" != 2050a0 ] && shown=shown
kill -TERM "$hack_pid" 2>/dev/null || true; wait "$hack_pid" 2>/dev/null || true

printf '%-34s %8s %10s %14s %10s\n' "velvettide --background $size" "plasma" "frames/s" "velvettide %" "sway %"
printf '%-34s %8s %10s %14s %10s\n' "over swaybg" "$shown" \
  "$wl_fps" "$wl_hack" "$wl_server"
