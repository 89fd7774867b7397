#!/bin/sh
# The daemon's description of velvettide and the hack agree: every option the XML offers is
# one the hack accepts (with the slider's range and the dialog's default), and every option of
# the hack is in the XML. The hack is run with no display, so an accepted command line ends
# with "cannot open the X display" (exit 1) and a refused one with exit 2.
# usage: check_hack_xml.sh HACK XML
set -u
hack=$1 xml=$2
. "$(dirname "$0")/../support/check_common.sh"

if command -v xmllint >/dev/null; then
    xmllint --noout "$xml" || fail "$xml is not well-formed"
fi
grep -q '<screensaver name="velvettide"' "$xml" || fail "the XML does not describe velvettide"

# One element per line, attributes and all.
tr '\n' ' ' <"$xml" | sed 's/>/>\n/g' >"$dir/elements"
attr() { sed -n "s/.* $1=\"\\([^\"]*\\)\".*/\\1/p"; }

accepted() {
    env -u DISPLAY -u XSCREENSAVER_WINDOW "$hack" "$@" >/dev/null 2>"$dir/err"
    rc=$?
    [ "$rc" -eq 1 ] && grep -q "cannot open the X display" "$dir/err" && return 0
    fail "the hack refuses '$*' (exit $rc: $(cat "$dir/err"))"
    return 1
}

"$hack" --help >"$dir/help" || fail "--help failed"

: >"$dir/xml-options"
grep '<number ' "$dir/elements" | grep -v ' id="delay"' >"$dir/numbers"
[ "$(wc -l <"$dir/numbers")" -eq 8 ] || fail "the XML has $(wc -l <"$dir/numbers") sliders, not 8"
while read -r element; do
    arg=$(echo "$element" | attr arg)
    option=${arg% %}
    low=$(echo "$element" | attr low)
    high=$(echo "$element" | attr high)
    default=$(echo "$element" | attr default)
    [ "$low" = 0 ] && [ "$high" = 100 ] || fail "$option: range $low..$high, not the slider's 0..100"
    # The hack's --help gives the position the dialog shows for the default settings.
    dialog=$(grep -- "^  -${option#--} N " "$dir/help" | sed -n 's/.*default \([0-9]*\)).*/\1/p')
    [ "$default" = "$dialog" ] || fail "$option: default $default, the dialog shows $dialog"
    for value in "$low" "$high" "$default"; do accepted "$option" "$value"; done
    echo "$option" >>"$dir/xml-options"
done <"$dir/numbers"

# The frame rate: XScreenSaver's -delay in microseconds, slow at the left (inverted), and
# every refresh by default.
delay=$(grep '<number [^>]*id="delay"' "$dir/elements")
[ -n "$delay" ] || fail "the XML has no frame-rate slider (-delay)"
[ "$(echo "$delay" | attr arg)" = "--delay %" ] || fail "the frame-rate slider does not set --delay"
[ "$(echo "$delay" | attr low)" = 0 ] && [ "$(echo "$delay" | attr default)" = 0 ] ||
    fail "the frame-rate slider does not start at every refresh (0)"
[ "$(echo "$delay" | attr convert)" = invert ] || fail "the frame-rate slider is not inverted"
for value in 0 "$(echo "$delay" | attr high)"; do accepted --delay "$value"; done
echo "--delay" >>"$dir/xml-options"

grep '<boolean ' "$dir/elements" | attr arg-set >"$dir/switches"
[ "$(wc -l <"$dir/switches")" -eq 4 ] || fail "the XML has $(wc -l <"$dir/switches") check boxes, not 4"
while read -r option; do
    accepted "$option"
    echo "$option" >>"$dir/xml-options"
done <"$dir/switches"
command=$(grep '<command ' "$dir/elements" | attr arg)
[ "$command" = "--root" ] || fail "the command is '$command', not --root"
accepted $command
echo "$command" >>"$dir/xml-options"

# Every option of the hack is there; a -no- switch through the switch it clears. Where to
# draw other than the root (-window-id) is the daemon's business, not a setting.
sed -n 's/^  \(-[a-z-]*\).*/\1/p' "$dir/help" | sort -u >"$dir/hack-options"
[ -s "$dir/hack-options" ] || fail "--help lists no options"
while read -r option; do
    case "$option" in -no-*) option="-${option#-no-}" ;; esac
    grep -qx -- "-$option" "$dir/xml-options" || fail "the hack's $option is not in the XML"
done <"$dir/hack-options"
grep -q -- "-root" "$dir/help" && grep -q -- "-window-id ID" "$dir/help" || fail "--help lacks -root or -window-id"

finish "the XML and the hack agree"
