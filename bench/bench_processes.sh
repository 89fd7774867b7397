# What the benchmark scripts that run real programs share (sourced, under set -euo pipefail):
# a scratch folder `work`, removed on the way out together with every process whose pid is in
# `pids`; the clock ticks per second (`ticks`), the CPU ticks a process has used so far, and a
# private Xvfb.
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
