#!/usr/bin/env bash
# Builds pchdupes and runs it: the window when there is a display, otherwise
# the command line over the bundled samples.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target pchdupes pchdupes-gui
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x build/src/gui/pchdupes-gui ]]; then
  exec build/src/gui/pchdupes-gui
fi
echo "No display: running the command line over samples/ instead of the window."
mkdir -p build/reports
exec build/src/cli/pchdupes -o build/reports samples
