#!/usr/bin/env bash
# Installs what scripts/fuzz.sh needs beyond scripts/install-deps.sh, when any is missing:
# clang, and the compiler-rt libraries that hold libFuzzer and clang's sanitizers.
set -euo pipefail

PACKAGES=(clang libclang-rt-14-dev)

exec bash "$(dirname "$0")/install-missing.sh" "${PACKAGES[@]}"
