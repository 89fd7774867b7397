# What the benchmark scripts that run real programs share (sourced, under set -euo pipefail):
# a scratch folder `work`, removed on the way out together with every process whose pid is in
# `pids`; the clock ticks per second (`ticks`) and the CPU ticks a process has used so far.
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
