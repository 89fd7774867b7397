#!/usr/bin/env bash
# Wine prefixes for the Windows tests. A fresh prefix takes ~10 s to start and ~700 MB, so one
# template is made per build tree and every test runs in a copy of it. The copy hard-links only
# system32 and winsxs (nearly all of the size, never written by the tests); everything else,
# the registry above all, is copied, so that nothing a test does leaks back into the template.
#
#   wine-prefix.sh template ROOT       makes ROOT/template once; prints its path
#   wine-prefix.sh copy ROOT DEST      makes DEST a fresh copy of the template (made if missing)
#
# The template is made with WINEDEBUG=-all and HKCU\Software\Wine\X11 Driver "Managed" = "N":
# without a window manager, keys then reach the window with the focus, and a hidden window or a
# message box costs nothing extra.
set -euo pipefail

VT_WINE_LOADER=${VT_WINE_LOADER:-/usr/lib/wine/wine64}
VT_WINESERVER=${VT_WINESERVER:-/usr/lib/wine/wineserver}
export WINEDEBUG=-all

# One attempt at making the template in $1; its output goes to $2. True when the prefix is whole.
vt_wine_make_template() {
  local template=$1 log=$2
  rm -rf "$template"
  {
    WINEPREFIX=$template "$VT_WINE_LOADER" wineboot -i
    WINEPREFIX=$template "$VT_WINE_LOADER" reg add 'HKCU\Software\Wine\X11 Driver' \
      /v Managed /t REG_SZ /d N /f
    # The registry reaches the disk when the server ends.
    WINEPREFIX=$template "$VT_WINESERVER" -w
  } </dev/null >"$log" 2>&1
  [ -f "$template/drive_c/windows/system32/kernel32.dll" ] && [ -d "$template/drive_c/windows/winsxs" ] &&
    grep -q '"Managed"="N"' "$template/user.reg" 2>/dev/null
}

vt_wine_template() {
  local root=$1 template=$1/template
  mkdir -p "$root"
  (
    flock 9
    if [ ! -f "$template/.vt-ready" ]; then
      # A first start that is cut short leaves half a prefix: it is made again, twice at most.
      for attempt in 1 2 3; do
        vt_wine_make_template "$template" "$root/template.log" && break
        if [ "$attempt" = 3 ]; then
          echo "wine-prefix: no whole prefix could be made in $template; the last attempt said:" >&2
          cat "$root/template.log" >&2
          exit 1
        fi
        echo "wine-prefix: the prefix in $template came out incomplete; making it again" >&2
      done
      touch "$template/.vt-ready"
    fi
  ) 9>"$root/template.lock" || return 1
  echo "$template"
}

vt_wine_copy() {
  local root=$1 dest=$2 template
  template=$(vt_wine_template "$root") || return 1
  mkdir -p "$dest"
  (cd "$template" && tar --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/winsxs \
    --exclude=./.vt-ready -cf - .) | tar -C "$dest" -xf -
  cp -al "$template/drive_c/windows/system32" "$template/drive_c/windows/winsxs" \
    "$dest/drive_c/windows/"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    template) vt_wine_template "$2" ;;
    copy) vt_wine_copy "$2" "$3" ;;
    *) echo "usage: wine-prefix.sh template ROOT | copy ROOT DEST" >&2; exit 2 ;;
  esac
fi
