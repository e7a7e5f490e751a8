#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing pchdupes needs,
# only when some are missing. Run as root (or with sudo available).
#   --extras   also the tools for screenshots and benchmarks
#   --windows  also what the Windows build and its tests under Wine need
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  qt6-base-dev libgl-dev
  libicu-dev libxxhash-dev libcli11-dev libdtl-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  # Reading packs of patches from archives: libarchive, and zlib for the zip reader.
  libarchive-dev zlib1g-dev
  clang libclang-rt-14-dev
  # strace: the test that sees in what order a move reaches the disk.
  strace
)
for option in "$@"; do
  case "$option" in
    # For screenshots and the benchmarks, not for building the program
    # (libarchive-dev: pchgen writes a pack's zip file with it).
    --extras) packages+=(xvfb xauth imagemagick xdotool hyperfine jdupes fdupes time libarchive-dev) ;;
    # For the Windows build: the cross compiler, GoogleTest's sources, the
    # header-only libraries it takes from the host, zlib built for it, and Wine for its tests,
    # with a virtual display for the window's.
    --windows) packages+=(g++-mingw-w64-x86-64-posix googletest libdtl-dev libz-mingw-w64-dev wine wine64 xvfb xauth) ;;
    *) echo "unknown option: $option (--extras, --windows)" >&2; exit 2 ;;
  esac
done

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
