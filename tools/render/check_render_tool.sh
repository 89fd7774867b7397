#!/bin/sh
# End-to-end checks of the velvet-tide-render binary: exit codes, the one-line complaint, no
# file left behind by a failed run, exact replays with a scripted clock.
# usage: check_render_tool.sh path/to/velvet-tide-render
set -u
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Bad input: exit code 2, exactly one line on stderr, nothing on stdout, no file in $dir.
bad() {
    "$tool" "$@" >"$dir/.out" 2>"$dir/.err"
    rc=$?
    [ "$rc" -eq 2 ] || fail "exit $rc, not 2, for: $*"
    [ "$(wc -l <"$dir/.err")" -eq 1 ] || fail "not one line on stderr for: $*"
    [ -s "$dir/.out" ] && fail "output on stdout for: $*"
    rm -f "$dir/.out" "$dir/.err"
    [ -z "$(ls -A "$dir")" ] || fail "left $(ls -A "$dir") behind for: $*"
}
bad --unknown
bad --size 0x480 --png "$dir/a.png"
bad --size 16385x480 --raw "$dir/a.raw"
bad --values 1,2,3 --raw "$dir/a.raw"
bad --settings "$dir/missing.ini" --raw "$dir/a.raw"
bad --frames -1 --png "$dir/a.png"
bad --frames
bad --png "$dir/no/such/dir/a.png"
bad --raw "$dir/a.raw" --png "$dir/no/such/dir/a.png"
bad --depth 24 --png "$dir/a.png"
# The second output fails only as it is written: the first must not be left behind either.
[ -w /dev/full ] && bad --size 8x8 --frames 1 --raw "$dir/a.raw" --png /dev/full

# A good run: the raw file is pitch x height bytes, the PNG a PNG.
"$tool" --size 64x48 --depth 32 --frames 3 --tick 0 --spin 0 --raw "$dir/a.raw" --png "$dir/a.png" \
    || fail "good run failed"
[ "$(wc -c <"$dir/a.raw")" -eq $((64 * 4 * 48)) ] || fail "raw size"
[ "$(head -c 8 "$dir/a.png" | od -An -v -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "png signature"

# A scripted clock replays exactly; another spin count, tick or set-up count draws otherwise.
run() { "$tool" --size 32x16 --frames 5 --raw - "$@"; }
[ "$(run --tick 700 --spin 3 | od -An -v -tx1)" = "$(run --tick 700 --spin 3 | od -An -v -tx1)" ] || fail "replay differs"
# A tick of 7 discards one draw by the clock, as a spin of 1 discards one in the wait.
[ "$(run --tick 7 --spin 0 | od -An -v -tx1)" = "$(run --tick 0 --spin 1 | od -An -v -tx1)" ] || fail "tick and spin draws differ"
[ "$(run --tick 700 --spin 3 | od -An -v -tx1)" != "$(run --tick 700 --spin 4 | od -An -v -tx1)" ] || fail "spin ignored"
[ "$(run --tick 0 --spin 0 | od -An -v -tx1)" != "$(run --tick 7 --spin 0 | od -An -v -tx1)" ] || fail "tick ignored"
[ "$(run --tick 0 --spin 0 | od -An -v -tx1)" != "$(run --tick 0 --spin 0 --setups 2 | od -An -v -tx1)" ] || fail "setups ignored"
# Depths the renderer doesn't draw stay blank (the buffer starts zeroed).
[ -z "$("$tool" --size 8x2 --depth 24 --raw - | od -An -v -tx1 | tr -d ' 0\n')" ] || fail "depth 24 drew"

[ "$failures" -eq 0 ] && echo "all render tool checks passed"
[ "$failures" -eq 0 ]
