#!/usr/bin/env bash
# Regenerates docs/win32-main-window.png, docs/win32-main-window-run.png,
# docs/win32-about-box.png, docs/win32-results.png and
# docs/win32-results-similar.png: pchdupes-gui.exe as
# Wine draws it, under a virtual X server, in a Wine installation of its own.
#
#   docs/win32-screenshots.sh [path/to/pchdupes-gui.exe]
#
# Needs wine, xvfb, imagemagick and xdotool. The pictures go next to this
# script.
set -euo pipefail

docs="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
usage_name=win32-screenshots.sh
default_program="$docs/../build-windows/src/win32/pchdupes-gui.exe"
screen_size=1024x768
source "$docs/screenshot-helpers.sh"

export WINEPREFIX="${WINEPREFIX:-$docs/../build-windows/wine-prefix-screenshots}" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wine wineboot </dev/null >/dev/null 2>&1

# A copy of the program beside a copy of the samples: its root is its own
# folder, and its reports go there.
scratch="$(mktemp -d)"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
cp "$program" "$scratch/"
cp -r "$docs/../samples" "$scratch/samples"
wine "$scratch/$(basename "$program")" </dev/null >/dev/null 2>&1 &

main="$(window_of 'Search duplicate patches')"
shoot "$main" "$docs/win32-main-window.png"

# Enter runs the search ("Do It !" is the default button).
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key --window "$main" Return
sleep 2
shoot "$main" "$docs/win32-main-window-run.png"

# Alt+A is the About button's shortcut.
xdotool key --window "$main" alt+a
about="$(window_of '^FormAbout$')"
shoot "$about" "$docs/win32-about-box.png"
xdotool key --window "$about" Escape

# "Results ..." (at 382, 352, 75 x 25 in the client area, which without a
# frame is the whole window), then the first patch of the list selected, so
# that the comparison with its group's kept patch shows.
xdotool mousemove --window "$main" 419 364 click 1
results="$(window_of '^Duplicate patches$')"
xdotool windowactivate --sync "$results" 2>/dev/null || xdotool windowfocus --sync "$results"
xdotool key --window "$results" Down Down
shoot "$results" "$docs/win32-results.png"

# "Similar within" (2 lines at first, at 328, 80, 100 x 17) ticked and the
# run again: the Results window shows the new result, and its Similar tab
# (the second, right of "Duplicates (N)") with a variant selected compares
# it with its group's first patch.
# The Results window, which its owner cannot cover, is closed first (Escape).
xdotool key --window "$results" Escape
sleep 0.5
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 336 88 click 1
xdotool key --window "$main" Return
sleep 2
xdotool mousemove --window "$main" 419 364 click 1
results="$(window_of '^Duplicate patches$')"
sleep 0.5
xdotool mousemove --window "$results" "${SIMILAR_TAB_X:-130}" 18 click 1
sleep 0.3
xdotool mousemove --window "$results" 200 "${SIMILAR_ROW_Y:-150}" click 1
shoot "$results" "$docs/win32-results-similar.png"
