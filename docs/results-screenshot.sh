#!/bin/sh
# Saves docs/results-window.png: runs a search over samples/ (or, without
# it, over a small made-up collection) and takes a picture of the results
# window on a virtual X display. Needs xvfb-run; builds results-demo in
# $BUILD_DIR (default build-screenshot) with the project's own settings.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-screenshot}
picture=$root/docs/results-window.png

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPCHDUPES_BUILD_GUI=ON -DPCHDUPES_BUILD_TESTS=OFF -DPCHDUPES_BUILD_BENCH=OFF
fi
cmake --build "$build" -j2 --target results-demo
demo=$(find "$build" -name results-demo -type f -perm -u+x | head -n 1)
[ -n "$demo" ] || { echo "results-screenshot: results-demo was not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/reports"

# Relative paths keep the captions short.
if [ -d "$root/samples" ]; then
  cd "$root"
  patches=samples
else
  cd "$work"
  patches=patches
  patch() {  # patch FILE PARAMETERS
    mkdir -p "$(dirname "$patches/$1")"
    printf '[Header]\nVersion=3.0\n[/Header]\n[ModuleDump]\n1 \n1 2 3\n[/ModuleDump]\n[ParameterDump]\n1 \n%s\n[/ParameterDump]\n' \
      "$2" >"$patches/$1"
  }
  patch "Factory/Warm Pad.pch" "1 1 1 64"
  patch "Factory/Warm Pad copy.pch" "1 1 1 64"
  patch "User/Pad v2.pch" "1 1 1 64"
  patch "Factory/Bright Lead.pch" "1 1 1 90"
  patch "Live Set/Lead (bright).pch" "1 1 1 90"
  patch "Factory/Bass.pch" "1 1 1 10"
  printf '[Header]\nInfo=Converted\n[/Header]\n' >"$patches/User/Imported.pch"
fi

xvfb-run -a -s "-screen 0 1280x800x24" "$demo" --select --save "$picture" "$patches" "$work/reports"
echo "wrote $picture"
