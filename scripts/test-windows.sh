#!/usr/bin/env bash
# The Windows program's tests, all under Wine: builds build-windows/ (scripts/build-windows.sh)
# and runs its suites (the portable tests, the simulated desktop, the contract table, the Win32
# backend and the resources of the built file), then the end-to-end tests that drive
# Velvet Tide.scr on Xvfb, built on the Linux side into build-wine-e2e/.
# Every test runs in its own copy of a template prefix made for that build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-windows.sh build-windows
# The template prefix first (~10 s, once per build tree), so that no test's time-out includes it;
# the end-to-end tests below copy the same one.
wine_root="$PWD/build-windows/wine"
bash scripts/wine-prefix.sh template "$wine_root" >/dev/null
# A test program under Wine spends most of its second waiting for its session to start, so three
# run per core.
(cd build-windows && ctest --output-on-failure -j"$(($(nproc) * 3))" --timeout 300)


# The end-to-end tests are Linux programs (Xvfb, xdotool, the screen read back) that start the
# Windows one under Wine; only they and their tools are built, in a tree of their own.
cmake -S . -B build-wine-e2e -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_BENCH=OFF \
  -DVT_WIN32_PROGRAM="$PWD/build-windows/bin/Velvet Tide.scr" -DVT_WINE_ROOT="$wine_root" >/dev/null
cmake --build build-wine-e2e -j"$(nproc)" --target wine_e2e
(cd build-wine-e2e && ctest --output-on-failure -j"$(nproc)" --timeout 300 -L wine)
