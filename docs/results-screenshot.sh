#!/usr/bin/env bash
# Regenerates docs/results-window.png from the real program under a virtual
# X server: a run over a copy of samples/, the Results window opened, two
# patches marked to move and one of them selected, so that the compare pane
# shows how it differs from the patch its group keeps.
#
#   docs/results-screenshot.sh [path/to/pchdupes-gui]
#
# Needs xvfb, imagemagick and xdotool. The picture goes next to this script.
set -euo pipefail

docs="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="${1:-$docs/../build/src/gui/pchdupes-gui}"
if [[ ! -x "$program" ]]; then
  echo "results-screenshot.sh: $program is not an executable; build pchdupes-gui first or give its path" >&2
  exit 1
fi
if [[ -z "${PCHDUPES_SCREENSHOTS_IN_XVFB:-}" ]]; then
  export PCHDUPES_SCREENSHOTS_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x960x24 -dpi 96" "$0" "$program"
fi
export QT_QPA_PLATFORM=xcb

# A copy of the program and of the samples in a scratch folder, so that the
# reports go there and the paths in the picture are short.
scratch="$(mktemp -d)"
pid=""
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin"
cp "$program" "$scratch/bin/"
cp -r "$docs/../samples" "$scratch/samples"
cd "$scratch"
XDG_DATA_HOME="$scratch/data" "$scratch/bin/$(basename "$program")" &
pid=$!

window_of() {
  local id=""
  for _ in $(seq 1 100); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
    [[ -n "$id" ]] && break
    sleep 0.1
  done
  [[ -n "$id" ]] || { echo "results-screenshot.sh: no window named '$1'" >&2; exit 1; }
  echo "$id"
}

main="$(window_of 'Search duplicate patches')"
xdotool mousemove --window "$main" 300 42 click 1
xdotool key --window "$main" ctrl+a
xdotool type --window "$main" --delay 1 "samples"
xdotool key --window "$main" Return   # "Do It !" is the default button
sleep 1.5
xdotool mousemove --window "$main" 419 364 click 1   # Results ...
results="$(window_of '^Duplicate patches$')"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$results")"
# The tree's rows, from the top of the window: the Deep Bass group is the
# second, and its members follow it.
row() { echo $((130 + 14 * $1)); }
xdotool mousemove --window "$results" 73 "$(row 4)" click 1   # check Live Set/Bass.PCH
xdotool mousemove --window "$results" 73 "$(row 5)" click 1   # check User/bass.pch
xdotool mousemove --window "$results" 300 "$(row 5)" click 1  # select it: the pane compares
sleep 1
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$docs/results-window.png"
echo "wrote $docs/results-window.png (${WIDTH}x${HEIGHT})"
