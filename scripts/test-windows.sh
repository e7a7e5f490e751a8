#!/usr/bin/env bash
# Cross-builds the core, pchdupes.exe and their tests for 64-bit Windows with
# mingw-w64, and runs the tests under Wine (in a Windows installation of the
# build's own, build-windows/wine-prefix).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --windows
cmake --preset windows
cmake --build --preset windows -j "$(nproc)"
ctest --preset windows -j "$(nproc)"
