#!/usr/bin/env bash
# Builds an optimised Kelvaro as a Debian package and installs it with apt-get, so that it shows up in
# the desktop's menu, both programs are on the PATH, and `sudo apt-get remove kelvaro` takes it away.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --package

# A folder of its own: the package is built with Debian's hardening flags, which ./scripts/run.sh's
# build does not need.
build=build/package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset release -B "$build" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build"
rm -f "$build"/kelvaro_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/kelvaro_*_amd64.deb)
./scripts/setup.sh --deb "${debs[0]}"
echo "Kelvaro is installed: start it from the menu or with kelvaro; remove it with: sudo apt-get remove kelvaro"
