#!/usr/bin/env bash
# Builds and tests keldraw three ways: optimised with SIMD kernels, with the address and
# undefined-behaviour sanitizers, and with the portable kernels only. Any failure stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-tools.sh
for preset in release sanitize portable; do
  echo "=== $preset"
  cmake --workflow --preset "$preset"
done
echo "=== install"
scripts/check-install.sh
