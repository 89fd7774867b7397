#!/usr/bin/env bash
# Configures and builds Velvet Tide into build/ (or the directory given as $1, with any further
# arguments passed to cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
