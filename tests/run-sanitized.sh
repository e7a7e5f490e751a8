#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (the "sanitize" preset, in build-sanitize/); the window tests run on the
# offscreen platform. Fails when a build step or a test fails.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake --preset sanitize
cmake --build --preset sanitize -j2
ctest --preset sanitize -j "$(nproc)"
