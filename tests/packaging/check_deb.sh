#!/bin/sh
# `cpack -G DEB`: a package whose run-time dependencies dpkg-shlibdeps found, that holds the
# installed files, whose programs run from the unpacked tree, and (where lintian is installed)
# with no lintian error.
# usage: check_deb.sh CPACK BUILD_DIR
set -u
cpack=$1 build=$2
. "$(dirname "$0")/../support/check_common.sh"

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$dir/out" >"$dir/cpack.log" 2>&1 ||
    { cat "$dir/cpack.log"; echo "FAIL: cpack -G DEB"; exit 1; }
deb=$(ls "$dir"/out/*.deb 2>/dev/null)
[ -f "$deb" ] || { echo "FAIL: no .deb made"; exit 1; }
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "velvet-tide" ] || fail "package name $(field Package)"
depends=$(field Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libx11-6 libxext6 libxrandr2 libxss1 libfltk1.3 libpng16-16; do
    echo "$depends" | grep -q "\\b$lib\\b" || fail "Depends lacks $lib"
done
# The Wayland backend's libraries, when it is built.
if grep -q '^VT_WAYLAND:BOOL=ON$' "$build/CMakeCache.txt"; then
    for lib in libwayland-client0 libxkbcommon0; do
        echo "$depends" | grep -q "\\b$lib\\b" || fail "Depends lacks $lib"
    done
fi

# sd-bus, for the idle watcher's session-bus sources, when they are built.
if grep -q '^VT_DBUS:BOOL=ON$' "$build/CMakeCache.txt"; then
    echo "$depends" | grep -q "\\blibsystemd0\\b" || fail "Depends lacks libsystemd0"
fi

# The path of each entry (a link's line goes on with "-> target").
dpkg-deb -c "$deb" | awk '{ for (i = 6; i <= NF; i++) if ($i ~ /^\.\//) { print $i; break } }' |
    sed 's#^\./#/#' >"$dir/contents"
for f in /usr/bin/velvet-tide /usr/bin/velvet-tide-render /usr/libexec/xscreensaver/velvettide /usr/bin/velvettide \
         /usr/share/xscreensaver/config/velvettide.xml /usr/share/doc/velvet-tide/copyright \
         /usr/share/doc/velvet-tide/changelog.gz /usr/share/man/man1/velvet-tide.1.gz \
         /usr/share/man/man6/velvettide.6.gz \
         /usr/share/applications/example.velvet_tide.VelvetTide.desktop \
         /usr/share/metainfo/example.velvet_tide.VelvetTide.metainfo.xml; do
    grep -qx "$f" "$dir/contents" || fail "$f not in the package"
done

dpkg-deb -x "$deb" "$dir/x"
"$dir/x/usr/bin/velvet-tide-render" --frames 3 --png "$dir/plasma.png" 2>"$dir/err" ||
    fail "unpacked render tool: $(cat "$dir/err")"
[ "$(head -c 8 "$dir/plasma.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    fail "unpacked render tool wrote no PNG"

out=$("$dir/x/usr/libexec/xscreensaver/velvettide" --version 2>&1) || fail "unpacked velvettide --version: $out"
echo "$out" | grep -q "2.33" || fail "unpacked velvettide --version says: $out"
# On PATH too, as the README's `velvettide --help` expects.
out=$(PATH="$dir/x/usr/bin:$PATH" velvettide --help 2>&1) || fail "unpacked bin/velvettide --help: $out"
echo "$out" | grep -q "usage: velvettide" || fail "unpacked bin/velvettide --help says: $out"

if command -v lintian >/dev/null; then
    lintian --info --display-info "$deb" >"$dir/lintian" 2>&1
    grep -v 'running with root privileges' "$dir/lintian" | grep '^[EWIP]:' | sed 's/^/lintian: /'
    grep -q '^E:' "$dir/lintian" && fail "lintian reports errors"
fi

finish "package checks passed"
