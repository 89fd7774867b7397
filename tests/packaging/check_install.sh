#!/bin/sh
# `cmake --install` into a temporary DESTDIR: every file in its place, nothing the removal list
# of velvet-tide(1) would leave behind, the metadata valid where the checkers are installed,
# and the installed programs run from there.
# usage: check_install.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
cmake=$1 build=$2 source=$3
. "$(dirname "$0")/../support/check_common.sh"
xvfb_pid=
on_exit='[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null'

DESTDIR="$dir/root" "$cmake" --install "$build" --prefix /usr >"$dir/install.log" 2>&1 ||
    { cat "$dir/install.log"; echo "FAIL: cmake --install"; exit 1; }
usr="$dir/root/usr"
[ -z "$(ls -A "$dir/root" | grep -v '^usr$')" ] || fail "files outside the prefix: $(ls -A "$dir/root")"

# What an installation holds, under the prefix.
for f in bin/velvet-tide bin/velvet-tide-render libexec/xscreensaver/velvettide bin/velvettide; do
    [ -x "$usr/$f" ] || fail "$f missing or not executable"
done
for f in share/xscreensaver/config/velvettide.xml \
         share/applications/example.velvet_tide.VelvetTide.desktop \
         share/metainfo/example.velvet_tide.VelvetTide.metainfo.xml \
         share/man/man1/velvet-tide.1.gz share/man/man1/velvet-tide-render.1.gz \
         share/man/man6/velvettide.6.gz \
         share/doc/velvet-tide/LICENSE share/doc/velvet-tide/copyright \
         share/doc/velvet-tide/changelog.gz; do
    [ -f "$usr/$f" ] || fail "$f missing"
done
cmp -s "$usr/share/doc/velvet-tide/LICENSE" "$source/LICENSE" || fail "LICENSE is not the source's"

# The icon at the theme's usual sizes, each a PNG of its folder's size.
for size in 16 32 48 64 128 256; do
    icon="$usr/share/icons/hicolor/${size}x${size}/apps/velvet-tide.png"
    if [ ! -f "$icon" ]; then
        fail "no ${size}x${size} icon"
        continue
    fi
    header=$(od -An -tu1 -N24 "$icon" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
    # The signature, then the IHDR chunk: width and height as big-endian 32-bit numbers.
    set -- $header
    [ "$1 $2 $3 $4" = "137 80 78 71" ] || fail "${size}x${size} icon is no PNG"
    shift 16
    width=$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))
    height=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
    [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] || fail "${size}x${size} icon is ${width}x${height}"
done

# The removal list of velvet-tide(1) names every installed file: a word of its commands is a
# file (or a pattern) to remove, or a folder removed with everything in it.
words=$(sed -n '/^\.SH REMOVING/,/^\.SH [^R]/p' "$source/packaging/man/velvet-tide.1" |
        sed -n '/^\.nf/,/^\.fi/p' | sed 's/\\-/-/g; s/\\e//g')
(cd "$usr" && find . -type f | sed 's#^\./##') | while read -r f; do
    covered=
    for w in $words; do
        # shellcheck disable=SC2254
        case "$f" in $w | $w/*) covered=1 ;; esac
    done
    [ -n "$covered" ] || echo "$f"
done >"$dir/uncovered"
[ -s "$dir/uncovered" ] && fail "velvet-tide(1) does not say to remove: $(cat "$dir/uncovered")"

# Manual pages that groff reads without a warning, each telling where the settings live and
# how to remove the program.
for page in "$usr"/share/man/man*/*.gz; do
    name=$(basename "$page")
    warnings=$(gzip -dc "$page" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$name: $warnings"
    gzip -dc "$page" | grep -q 'velvet\\-tide/tide2.ini\|velvet-tide/tide2.ini' || fail "$name: no settings file"
    gzip -dc "$page" | grep -q '^\.SH REMOVING THE PROGRAM' || fail "$name: no removal section"
done

# The desktop file starts an installed program and shows the installed icon's name.
desktop="$usr/share/applications/example.velvet_tide.VelvetTide.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = "velvet-tide" ] || fail "Exec=$exec_line does not open the dialog"
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$usr/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fail "Icon=$icon_name is not the installed icon"
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
fi
if command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate --no-net "$usr/share/metainfo/example.velvet_tide.VelvetTide.metainfo.xml" 2>&1) ||
        fail "appstreamcli validate: $out"
fi

# The installed programs run from where they were installed.
"$usr/bin/velvet-tide-render" --frames 3 --png "$dir/plasma.png" 2>"$dir/err" || fail "render tool: $(cat "$dir/err")"
[ "$(head -c 8 "$dir/plasma.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "render tool wrote no PNG"

for option in --version --help; do
    "$usr/libexec/xscreensaver/velvettide" $option >"$dir/out" 2>"$dir/err" || fail "velvettide $option: $(cat "$dir/err")"
    [ -s "$dir/out" ] || fail "velvettide $option printed nothing"
done
if command -v xmllint >/dev/null; then
    xmllint --noout "$usr/share/xscreensaver/config/velvettide.xml" || fail "velvettide.xml is not well-formed"
fi
# The display mode links the display side alone: no toolkit.
if command -v ldd >/dev/null; then
    ldd "$usr/libexec/xscreensaver/velvettide" | grep -qi fltk && fail "velvettide links FLTK"
fi

exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
if [ -s "$dir/display" ]; then
    # /p ends at once: the installed program started, opened the display and took its role.
    DISPLAY=":$(head -n1 "$dir/display")" HOME="$dir" XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/data" \
        "$usr/bin/velvet-tide" /p 2>"$dir/err"
    rc=$?
    [ "$rc" -eq 0 ] || fail "velvet-tide /p exit $rc: $(cat "$dir/err")"
else
    fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
fi

finish "installation checks passed"
