#!/bin/sh
# velvettide with one of its backends left out, as on a machine without that one's packages:
#   wayland  -DVT_WAYLAND=OFF configures velvettide on the X11 path alone, with nothing of the
#            Wayland backend (no scanner run, no libwayland);
#   x11      -DVT_X11=OFF builds velvettide for Wayland alone, with nothing of the X11 backend
#            compiled or linked (only velvettide is built: the rest is the full build's);
#   dbus     -DVT_DBUS=OFF configures velvettide without the idle watcher's session-bus
#            sources (no sd-bus target, no libsystemd), as on a machine without libsystemd-dev.
# usage: check_one_backend.sh CMAKE SOURCE_DIR wayland|x11|dbus
set -u
cmake=$1 source=$2 left_out=$3
. "$(dirname "$0")/../support/check_common.sh"

case $left_out in
wayland) options="-DVT_WAYLAND=OFF" other=vt_wayland library="wayland-client" ;;
x11) options="-DVT_X11=OFF -DVT_WAYLAND=ON" other=vt_x11 library="libX11" ;;
dbus) options="-DVT_DBUS=OFF" other=vt_dbus library="systemd" ;;
*) echo "FAIL: no backend $left_out"; exit 1 ;;
esac
# shellcheck disable=SC2086 # the options are separate words
"$cmake" -S "$source" -B "$dir" -G "Unix Makefiles" -DBUILD_TESTING=OFF $options \
    >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; echo "FAIL: configure"; exit 1; }
grep -q "/velvettide.dir/all:" "$dir/CMakeFiles/Makefile2" || fail "no target velvettide"
grep -q "/$other[a-z_]*.dir/all:" "$dir/CMakeFiles/Makefile2" && fail "a target of the $left_out backend is configured"
link="$dir/tools/CMakeFiles/velvettide.dir/link.txt"
[ -f "$link" ] || fail "no link line for velvettide"
grep -qs "$library\|platform/$left_out" "$link" && fail "velvettide links the $left_out backend"

if [ "$left_out" = x11 ]; then
    "$cmake" --build "$dir" --target velvettide --parallel 2 >"$dir/build.log" 2>&1 ||
        { tail -40 "$dir/build.log"; echo "FAIL: build"; exit 1; }
    program="$dir/bin/velvettide"
    grep -q "x11_\|platform/x11" "$dir/build.log" && fail "something of platform/x11 was compiled"
    ldd "$program" | grep -q "libX11" && fail "velvettide needs libX11"
    "$program" --version | grep -q "^velvettide (Velvet Tide)" || fail "velvettide --version"
    # No compositor named: one line that says so, and exit code 1 (there is no X to fall back to).
    out=$(env -u WAYLAND_DISPLAY DISPLAY=:0 "$program" 2>&1)
    code=$?
    [ "$code" -eq 1 ] || fail "without a compositor the exit code is $code, not 1"
    [ "$out" = "velvettide: no Wayland compositor to draw on (\$WAYLAND_DISPLAY)" ] ||
        fail "without a compositor it said: $out"
fi

finish "velvettide without the $left_out backend passed"
