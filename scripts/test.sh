#!/usr/bin/env bash
# Builds and tests keldraw: a host built against the installed library, then the test suite
# three ways (optimised with SIMD kernels, with the address and undefined-behaviour
# sanitizers, with the portable kernels only). Any failure stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-tools.sh
echo "=== install"
scripts/check-install.sh
echo "=== fuzz"
scripts/fuzz-smoke.sh 15
for preset in release sanitize portable; do
  echo "=== $preset"
  cmake --workflow --preset "$preset"
done
