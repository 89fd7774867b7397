#!/bin/sh
# -DVT_WAYLAND=OFF: velvettide configures on the X11 path alone, with nothing of the Wayland
# backend (no scanner run, no libwayland), as on a machine without those packages.
# usage: check_configure_without_wayland.sh CMAKE SOURCE_DIR
set -u
cmake=$1 source=$2
. "$(dirname "$0")/../support/check_common.sh"

"$cmake" -S "$source" -B "$dir" -G "Unix Makefiles" -DBUILD_TESTING=OFF -DVT_WAYLAND=OFF \
    >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; echo "FAIL: configure"; exit 1; }
grep -q "/velvettide.dir/all:" "$dir/CMakeFiles/Makefile2" || fail "no target velvettide"
grep -q "vt_wayland" "$dir/CMakeFiles/Makefile2" && fail "a Wayland target is configured"
grep -rqs "wayland-scanner\|wayland-client" "$dir/src/platform/x11/CMakeFiles/velvettide.dir/link.txt" &&
    fail "velvettide links libwayland"

finish "configuration without Wayland passed"
