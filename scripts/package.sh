#!/usr/bin/env bash
# Builds the Debian package from a release build: build-deb/orvalt_VERSION_ARCH.deb, which
# `sudo apt install ./build-deb/orvalt_*.deb` installs with everything it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${ORVALT_JOBS:-$(nproc)}
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALT_TESTS=OFF -DORVALT_BENCH=OFF >/dev/null
cmake --build build-deb -j "$jobs"
rm -f build-deb/orvalt_*.deb
(cd build-deb && cpack -G DEB)
ls build-deb/orvalt_*.deb
