#!/usr/bin/env bash
# Installs what is missing, builds Orvalt and starts it. With no arguments it runs against the
# simulated mainframe; any arguments (a document, --com1 DEVICE, ...) are passed to the program instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALT_TESTS=OFF -DORVALT_BENCH=OFF >/dev/null
cmake --build build --target orvalt orvalt_translations
if [ $# -eq 0 ]; then
  exec build/bin/orvalt --simulate
fi
exec build/bin/orvalt "$@"
