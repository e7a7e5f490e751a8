#!/usr/bin/env bash
# Makes build-windows/pchdupes-VERSION-win64.zip: the command line and the
# window for 64-bit Windows (two programs, statically linked, needing only the
# system's DLLs), the README and the licence.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --windows
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target pchdupes pchdupes-gui

version=$(sed -n 's/^project(pchdupes VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=pchdupes-$version-win64
staging=build-windows/package
rm -rf "$staging" "build-windows/$name.zip"
mkdir -p "$staging/$name"
x86_64-w64-mingw32-strip -o "$staging/$name/pchdupes.exe" build-windows/src/cli/pchdupes.exe
x86_64-w64-mingw32-strip -o "$staging/$name/pchdupes-gui.exe" build-windows/src/win32/pchdupes-gui.exe
cp README.md "$staging/$name/"
shopt -s nullglob
licences=(LICENSE* LICENCE* COPYING*)
if [[ ${#licences[@]} -gt 0 ]]; then
  cp "${licences[@]}" "$staging/$name/"
else
  echo "warning: the project has no licence file (LICENSE, LICENCE or COPYING); the archive has none" >&2
fi
(cd "$staging" && cmake -E tar cf "../$name.zip" --format=zip "$name")
echo "build-windows/$name.zip"
