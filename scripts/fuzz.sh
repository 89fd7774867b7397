#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer and the address and
# undefined-behaviour sanitizers (a build of their own, -DVT_FUZZ=ON), then runs each for a
# while from its seed corpus. New inputs found go to the build folder, never into the source
# tree; an input that breaks a property is kept under <build>/artifacts/ and fails the run.
# usage: scripts/fuzz.sh [seconds per target, default 30] [build folder, default build-fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
dir="${2:-build-fuzz}"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed (scripts/install-deps-fuzz.sh installs it): skipped"
  exit 0
fi
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
CC=clang CXX=clang++ cmake -S . -B "$dir" -DVT_FUZZ=ON >/dev/null
cmake --build "$dir" -j"$jobs" >/dev/null
mkdir -p "$dir/artifacts"
# The settings target writes files for every input: on tmpfs it runs about four times as fast.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
for target in settings_file role_decision render_options; do
  found="$dir/corpus/$target"
  log="$dir/$target.log"
  mkdir -p "$found"
  if ! "$dir/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$dir/artifacts/$target-" "$found" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    echo "fuzz: $target broke (the input is in $dir/artifacts/):"
    tail -n 40 "$log"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $target: $runs inputs in $seconds s ($((runs / seconds))/s), $(ls "$found" | wc -l) new corpus files"
done
