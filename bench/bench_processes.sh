# What the benchmark scripts that run real programs share (sourced, under set -euo pipefail):
# a scratch folder `work`, removed on the way out together with every process whose pid is in
# `pids`; the clock ticks per second (`ticks`), the CPU ticks a process has used so far and
# their share of one core, the time, a private Xvfb and a private headless sway.
ticks=$(getconf CLK_TCK)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cpu_ticks() {  # utime + stime of a process, in clock ticks
  awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

start_xvfb() {  # screen (WxHxD), the script's name for its message: sets xvfb (its pid) and DISPLAY
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  exec 3>&-
  for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "$2: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}

share() {  # ticks before, after, seconds: per cent of one core
  awk -v a="$1" -v b="$2" -v s="$3" -v hz="$ticks" 'BEGIN { printf "%.1f", 100 * (b - a) / hz / s }'
}
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }

start_sway() {  # its config's text, the script's name for its message: sets rt (its runtime
  # folder, socket wayland-1) and sway_pid. sway refuses root: under root it runs as nobody.
  chmod 755 "$work"
  rt="$work/runtime"
  mkdir -m 0700 "$rt"
  local as=()
  if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$rt"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  printf '%s\n' "$1" > "$work/sway.config"
  chmod 644 "$work/sway.config"
  env XDG_RUNTIME_DIR="$rt" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as[@]}" sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
  sway_pid=$!  # sway's own: setpriv execs it
  pids+=("$sway_pid")
  for _ in $(seq 200); do [ -S "$rt/wayland-1" ] && break; sleep 0.05; done
  [ -S "$rt/wayland-1" ] || { echo "$2: sway did not start" >&2; cat "$work/sway.log" >&2; exit 1; }
}

measure_on_sway() {  # velvettide's path and options: runs it on start_sway's sway and, after a
  # second to settle, for $seconds measures the frames per second it drew (buffers attached,
  # from libwayland's own trace: with -delay some callbacks bring none) and the CPU of it and of
  # sway; sets hack_pid (still running), wl_fps, wl_hack and wl_server.
  env XDG_RUNTIME_DIR="$rt" WAYLAND_DISPLAY=wayland-1 DISPLAY= WAYLAND_DEBUG=client "$@" 2>"$work/trace" &
  hack_pid=$!
  pids+=("$hack_pid")
  local f0 f1 h0 h1 s0 s1 t0 t1 span
  for _ in $(seq 200); do [ "$(frames_done)" -gt 0 ] && break; sleep 0.05; done
  sleep 1  # start-up settles
  f0=$(frames_done); h0=$(cpu_ticks "$hack_pid"); s0=$(cpu_ticks "$sway_pid"); t0=$(now)
  sleep "$seconds"
  f1=$(frames_done); h1=$(cpu_ticks "$hack_pid"); s1=$(cpu_ticks "$sway_pid"); t1=$(now)
  span=$(elapsed "$t0" "$t1")
  wl_fps=$(awk -v a="$f0" -v b="$f1" -v s="$span" 'BEGIN { printf "%.1f", (b - a) / s }')
  wl_hack=$(share "$h0" "$h1" "$span"); wl_server=$(share "$s0" "$s1" "$span")
}
frames_done() { grep -c -- '-> wl_surface@[0-9]*\.attach' "$work/trace" || true; }
