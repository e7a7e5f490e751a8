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
# Wine's debugger off for every program the tests start, also those that do
# not go through the build's Wine command: a crash then ends the program with
# a status other than 0 and fails its test.
export WINEDLLOVERRIDES=winedbg.exe=d
# A test that fails runs once more: under Wine, with the window's tests
# beside them, one of the main window's tests has failed once in a full run
# and never alone or in hundreds of runs since. Both failures still show in
# the log; a test that fails twice fails the run.
ctest --preset windows -j "$(nproc)" --repeat until-pass:2
