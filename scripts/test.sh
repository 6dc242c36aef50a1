#!/usr/bin/env bash
# Builds and tests keldraw: a host built against the installed library, then the test suite
# three ways (optimised with SIMD kernels, with the address and undefined-behaviour
# sanitizers, with the portable kernels only). Any failure stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
KELDRAW_WEB=1 scripts/ensure-tools.sh
echo "=== install"
scripts/check-install.sh
echo "=== fuzz"
scripts/fuzz-smoke.sh 15
for preset in release sanitize portable; do
  echo "=== $preset"
  cmake --workflow --preset "$preset"
done
# The Python tests ran with each preset's tests. A build that found no pybind11 or numpy
# leaves them out, and pytest that collects nothing exits with 5: both are set-up failures.
echo "=== python"
for preset in release sanitize; do
  ctest --test-dir "build/$preset" -N -R '^python_module$' | grep -q 'Total Tests: 1' ||
    { echo "the Python module was not built in build/$preset"; exit 1; }
done
# The browser playground against the native host just built, where emscripten and Chromium
# are installed (ensure-tools installs both from Debian).
if command -v emcc >/dev/null && command -v chromium >/dev/null; then
  echo "=== web"
  web_start=$SECONDS
  scripts/web.sh --test
  echo "web: $((SECONDS - web_start)) s"
else
  echo "=== web: skipped (emscripten or Chromium is not installed)"
fi
