#!/usr/bin/env bash
# Builds Kelvaro and all its tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test, the window tests offscreen. Any sanitizer report, a leak in our code included, fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
