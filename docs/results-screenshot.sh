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
usage_name=results-screenshot.sh
default_program="$docs/../build/src/gui/pchdupes-gui"
screen_size=1280x960
source "$docs/screenshot-helpers.sh"

start_on_samples
xdotool key --window "$main" Return   # "Do It !" is the default button
sleep 1.5
xdotool mousemove --window "$main" 419 364 click 1   # Results ...
results="$(window_of '^Duplicate patches$')"
sleep 0.5
# The tree's rows, from the top of the window: the Deep Bass group is the
# second, and its members follow it.
row() { echo $((130 + 14 * $1)); }
xdotool mousemove --window "$results" 73 "$(row 4)" click 1   # check Live Set/Bass.PCH
xdotool mousemove --window "$results" 73 "$(row 5)" click 1   # check User/bass.pch
xdotool mousemove --window "$results" 300 "$(row 5)" click 1  # select it: the pane compares
shoot "$results" "$docs/results-window.png"
