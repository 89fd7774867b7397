#!/bin/sh
# -DVT_DBUS=OFF: everything configures but the idle watcher's session-bus sources (no sd-bus
# target, velvettide not linked with libsystemd), as on a machine without libsystemd-dev.
# usage: check_configure_without_dbus.sh CMAKE SOURCE_DIR
set -u
cmake=$1 source=$2
. "$(dirname "$0")/../support/check_common.sh"

"$cmake" -S "$source" -B "$dir" -G "Unix Makefiles" -DVT_DBUS=OFF \
    >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; echo "FAIL: configure"; exit 1; }
grep -q "/velvettide.dir/all:" "$dir/CMakeFiles/Makefile2" || fail "no target velvettide"
grep -q "vt_dbus\|dbus_tests" "$dir/CMakeFiles/Makefile2" && fail "a D-Bus target is configured"
link="$dir/tools/CMakeFiles/velvettide.dir/link.txt"
[ -f "$link" ] || fail "no link line of velvettide"
grep -qs "systemd" "$link" && fail "velvettide links libsystemd"

finish "configuration without D-Bus passed"
