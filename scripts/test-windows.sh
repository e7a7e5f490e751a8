#!/usr/bin/env bash
# Cross-builds the core, pchdupes.exe, pchdupes-gui.exe and their tests for
# 64-bit Windows with mingw-w64, and runs the tests under Wine (in a Windows
# installation of the build's own, build-windows/wine-prefix; the window's
# tests on a virtual display, in build-windows/wine-prefix-window).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --windows
cmake --preset windows
cmake --build --preset windows -j "$(nproc)"
ctest --preset windows -j "$(nproc)"
