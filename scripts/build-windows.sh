#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64: build-windows/bin/Velvet Tide.scr and the same file
# as VelvetTideSetup.exe, with the Windows test programs beside them (or into the directory
# given as $1, with any further arguments passed to cmake). Installs the cross compiler and
# Wine first when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps-windows.sh
dir="${1:-build-windows}"
shift || true
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
