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

exec bash "$(dirname "$0")/install-missing.sh" "${PACKAGES[@]}"
