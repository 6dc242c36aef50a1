#!/usr/bin/env bash
# Builds keldraw (the release preset) and renders its gallery, the picture of everything the
# library can draw, into gallery.png in the source folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-tools.sh
cmake --preset release
cmake --build --preset release
build/release/keldraw demo -o gallery.png
echo "The gallery is in $(pwd)/gallery.png"
