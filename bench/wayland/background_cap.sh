#!/usr/bin/env bash
# velvettide --background, the always-on wallpaper, with its frame rate capped by -delay: at
# every refresh (60 Hz), 30 and 15 frames a second, on a private headless sway and on Xvfb
# (root_on_sway.sh at each cap). Fewer frames should cost proportionally less.
#
#   bash bench/wayland/background_cap.sh [BUILD_DIR] [SECONDS] [WxH]
set -euo pipefail
build="${1:-build}"
seconds="${2:-10}"
size="${3:-1920x1080}"
here="$(dirname "${BASH_SOURCE[0]}")"
for delay in 0 33333 66667; do
  bash "$here/root_on_sway.sh" "$build" "$seconds" "$size" --background -delay "$delay"
done
