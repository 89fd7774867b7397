#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests need, when any is missing: the
# MinGW-w64 cross compiler (posix thread model, which GoogleTest needs) with its binutils
# (windres) and Wine to run the result. The Linux build never needs these.
set -euo pipefail

PACKAGES=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
  g++ libgtest-dev cmake make xvfb xdotool xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
