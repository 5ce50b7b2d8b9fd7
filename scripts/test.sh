#!/usr/bin/env bash
# Installs what is missing, builds Kelvaro with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --tests
cmake --preset ci >/dev/null
cmake --build --preset ci
export QT_QPA_PLATFORM=offscreen
ctest --preset ci
./scripts/check-lint.sh build/ci
./scripts/check-sanitizers.sh
./scripts/check-fuzz.sh
./scripts/check-package.sh build/ci
