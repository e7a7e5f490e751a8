#!/usr/bin/env bash
# Regenerates docs/main-window.png, docs/about-box.png and
# docs/main-window-run.png (a run over 100,000 generated patches, caught
# during its walk) from the real program under a virtual X server.
#
#   docs/screenshots.sh [path/to/pchdupes-gui]
#
# Needs xvfb, imagemagick and xdotool. Run it from anywhere; the pictures go
# next to this script.
set -euo pipefail

docs="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
usage_name=screenshots.sh
default_program="$docs/../build-gui/src/gui/pchdupes-gui"
screen_size=1024x768
source "$docs/screenshot-helpers.sh"

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

main="$(window_of 'Search duplicate patches')"
shoot "$main" "$docs/main-window.png"

# Alt+A is the About button's shortcut.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key --window "$main" alt+a
about="$(window_of '^FormAbout$')"
shoot "$about" "$docs/about-box.png"

kill "$pid"
wait "$pid" 2>/dev/null || true

# The run: a copy of the program in a scratch folder, so that its reports go
# there and not next to the build.
scratch="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/patches"
cp "$program" "$scratch/bin/"
python3 - "$scratch/patches" <<'PY'
import sys
folder = sys.argv[1]
for i in range(100000):
    modules = "%d 3 0 0 " % (i % 50000)
    text = ("[Header]\r\nVersion=3.0\r\n0 127 0 127 2 0 0 1 600 2 1 1 1 1 1 1 1 1 1 1 1 1 1 \r\n[/Header]\r\n"
            "[ModuleDump]\r\n1 \r\n" + modules + "\r\n[/ModuleDump]\r\n[ModuleDump]\r\n0 \r\n[/ModuleDump]\r\n")
    with open("%s/p%06d.pch" % (folder, i), "w", newline="") as f:
        f.write(text)
PY
"$scratch/bin/$(basename "$program")" &
pid=$!
main="$(window_of 'Search duplicate patches')"
xdotool mousemove --window "$main" 300 42 click 1
xdotool key --window "$main" ctrl+a
xdotool type --window "$main" --delay 1 "$scratch/patches"
sleep 0.3
xdotool mousemove --window "$main" 61 364 click 1   # Do It !
sleep 0.7
shoot "$main" "$docs/main-window-run.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
