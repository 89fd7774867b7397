#!/usr/bin/env bash
# Everything needed for the tests on a fresh Debian 12 machine: packages, build, and the whole
# suite (unit, simulated desktop, end-to-end on Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 300
