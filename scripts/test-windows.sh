#!/usr/bin/env bash
# The Windows program's tests, all under Wine: builds build-windows/ (scripts/build-windows.sh)
# and runs its suites (the portable tests, the simulated desktop, the contract table, the Win32
# backend and the resources of the built file).
# Every test runs in its own copy of a template prefix made for that build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-windows.sh build-windows
(cd build-windows && ctest --output-on-failure -j"$(nproc)" --timeout 300)

