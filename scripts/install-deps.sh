#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing pchdupes needs,
# only when some are missing. Run as root (or with sudo available).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  qt6-base-dev libgl-dev
  libicu-dev libxxhash-dev libcli11-dev libdtl-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
)
if [[ "${1:-}" == "--extras" ]]; then
  # For screenshots and the benchmark comparison, not for building.
  packages+=(xvfb xauth imagemagick xdotool hyperfine jdupes fdupes time)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
