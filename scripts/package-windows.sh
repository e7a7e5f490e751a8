#!/usr/bin/env bash
# Makes BUILD/pchdupes-VERSION-win64.zip (BUILD: build-windows, or the folder
# given): the command line and the window for 64-bit Windows (two programs,
# statically linked, needing only the system's DLLs), the samples to try them
# on, the README, a short README.txt for Windows users and the licence.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
bash scripts/install-deps.sh --windows
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target pchdupes pchdupes-gui

version=$(sed -n 's/^project(pchdupes VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=pchdupes-$version-win64
staging=$build/package
rm -rf "$staging" "$build/$name.zip"
mkdir -p "$staging/$name"
x86_64-w64-mingw32-strip -o "$staging/$name/pchdupes.exe" "$build/src/cli/pchdupes.exe"
x86_64-w64-mingw32-strip -o "$staging/$name/pchdupes-gui.exe" "$build/src/win32/pchdupes-gui.exe"
cp README.md LICENSE "$staging/$name/"
cp -R samples "$staging/$name/samples"
# Notepad before Windows 10 shows a file with bare LF ends as one line.
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' scripts/README-windows.txt >"$staging/$name/README.txt"
(cd "$staging" && cmake -E tar cf "../$name.zip" --format=zip "$name")
echo "$build/$name.zip"
