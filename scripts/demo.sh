#!/usr/bin/env bash
# Builds the library and the keldraw program only (no tests, no benchmarks) and renders the
# gallery, the picture of everything the library can draw, into gallery.png in the source
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-tools.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELDRAW_TESTS=OFF -DKELDRAW_BENCH=OFF
cmake --build build/demo --target keldraw_cli
build/demo/keldraw demo -o gallery.png
echo "The gallery is in $(pwd)/gallery.png"
