#!/usr/bin/env bash
# Regenerates docs/results-similar.png from the real program under a virtual
# X server: a run over a copy of samples/ with "Similar within" ticked, the
# Results window opened on its Similar tab, and a variant selected, so that
# the compare pane shows the lines in which it differs from the patch its
# group keeps.
#
#   docs/results-similar-screenshot.sh [path/to/pchdupes-gui]
#
# Needs xvfb, imagemagick and xdotool. The picture goes next to this script.
set -euo pipefail

docs="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
usage_name=results-similar-screenshot.sh
default_program="$docs/../build/src/gui/pchdupes-gui"
screen_size=1280x960
source "$docs/screenshot-helpers.sh"

start_on_samples
xdotool mousemove --window "$main" 334 88 click 1   # Similar within (2 lines)
xdotool mousemove --window "$main" 61 364 click 1   # Do It !
sleep 1.5
xdotool mousemove --window "$main" 419 364 click 1   # Results ...
results="$(window_of '^Duplicate patches$')"
sleep 0.5
xdotool mousemove --window "$results" "${SIMILAR_TAB_X:-242}" 22 click 1   # the Similar tab
sleep 0.3
# The second member of the first group: the pane compares it with the first.
xdotool mousemove --window "$results" 300 "${SIMILAR_ROW_Y:-131}" click 1
shoot "$results" "$docs/results-similar.png"
