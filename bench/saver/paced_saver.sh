#!/usr/bin/env bash
# The real saver, paced, as a user runs it: `velvet-tide /s` on a private Xvfb at each size for
# SECONDS seconds (default 10), with the built-in defaults (the screen is not resized); then the
# display mode as the daemon runs it, `velvettide -root`, on the same kind of server. Reports
# each program's CPU (user + system, from /proc) as a share of one core, the frames that
# reached the screen per second, and the refresh periods that went by without a frame; then per
# frame shown, in ms of processor time: the program's (all its threads), the X server's (its
# copy of each frame), and the two together, what the machine spends on a frame; and the
# threads the program ran on at the end (1: the renderer drew on the caller's thread alone;
# more: its workers were taken, since one core could not hold the refresh, or
# VT_RENDER_THREADS forced them).
#
#   bash bench/saver/paced_saver.sh [BUILD_DIR] [SECONDS] [WxHxD ...]
#
# Default sizes: 1920x1080x24 3840x2160x24. VT_SAVER_CPU=N runs the program alone on core N (the
# server and the counter stay free to run elsewhere), as "one core" in the figures means.
# VT_BENCH_PROGRAMS="saver hack" (the default) chooses which are run, in that order.
set -euo pipefail
build="${1:-build}"
seconds="${2:-10}"
shift 2 2>/dev/null || shift $# 
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080x24 3840x2160x24)
saver="$build/bin/velvet-tide"
hack="$build/bin/velvettide"
counter="$build/bin/vt-bench-frame-counter"
programs=(${VT_BENCH_PROGRAMS:-saver hack})
for tool in "$counter" $(for p in "${programs[@]}"; do [ "$p" = hack ] && echo "$hack" || echo "$saver"; done); do
  [ -x "$tool" ] || { echo "paced_saver: $tool is not built" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "paced_saver: Xvfb is not installed" >&2; exit 2; }

source "$(dirname "${BASH_SOURCE[0]}")/../bench_processes.sh"

printf '%-8s %-14s %10s %10s %8s %10s %10s %10s %8s\n' program screen "cpu%core" "frames/s" missed \
  "prog-ms" "server-ms" "machine-ms" threads
for size in "${sizes[@]}"; do
for program in "${programs[@]}"; do
  if [ "$program" = hack ]; then command=("$hack" -root); else command=("$saver" /s); fi
  start_xvfb "$size" paced_saver
  : > "$work/display"
  export XDG_CONFIG_HOME="$work/config-$size" XDG_DATA_HOME="$work/data-$size"

  # The counter starts first and waits for the first whole-screen frame, so the window
  # measured begins once the saver is running.
  "$counter" "$seconds" --wait-first 30 > "$work/count" &
  counter_pid=$!
  sleep 0.2
  if [ -n "${VT_SAVER_CPU:-}" ]; then
    taskset -c "$VT_SAVER_CPU" "${command[@]}" &
  else
    "${command[@]}" &
  fi
  saver_pid=$!
  pids+=("$saver_pid")
  # The counter's window opens at the first frame; the CPU window opens just after the
  # saver's window appears (the display mode, which makes none, once it has a shared block
  # attached), with a moment for start-up to settle.
  for _ in $(seq 600); do
    [ -e "/proc/$saver_pid" ] || break
    if [ "$program" = hack ]; then
      grep -q SYSV "/proc/$saver_pid/maps" 2>/dev/null && break
    else
      xdotool search --name "Velvet Tide" >/dev/null 2>&1 && break
    fi
    sleep 0.05
  done
  sleep 0.5
  before=$(cpu_ticks "$saver_pid")
  server_before=$(cpu_ticks "$xvfb")
  t0=$(date +%s.%N)
  wait "$counter_pid" || { echo "paced_saver: no frames seen at $size" >&2; exit 1; }
  after=$(cpu_ticks "$saver_pid")
  server_after=$(cpu_ticks "$xvfb")
  t1=$(date +%s.%N)
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$saver_pid/status" 2>/dev/null || echo "?")
  kill -TERM "$saver_pid" 2>/dev/null || true
  wait "$saver_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  read -r _ frames _ fps _ missed _ period < "$work/count"
  [ -n "${VERBOSE:-}" ] && cat "$work/count" >&2
  cpu=$(awk -v a="$before" -v b="$after" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
        'BEGIN { printf "%.1f", 100 * (b - a) / hz / (t1 - t0) }')
  per_frame=$(awk -v a="$before" -v b="$after" -v c="$server_before" -v d="$server_after" \
        -v t0="$t0" -v t1="$t1" -v hz="$ticks" -v fps="$fps" \
        'BEGIN { n = fps * (t1 - t0); if (n < 1) n = 1;
                 s = 1000 * (b - a) / hz / n; x = 1000 * (d - c) / hz / n;
                 printf "%.2f %.2f %.2f", s, x, s + x }')
  read -r saver_ms server_ms machine_ms <<< "$per_frame"
  printf '%-8s %-14s %10s %10s %8s %10s %10s %10s %8s\n' "$program" "$size" "$cpu" "$fps" "$missed" \
    "$saver_ms" "$server_ms" "$machine_ms" "$threads"
done
done
