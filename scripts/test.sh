#!/usr/bin/env bash
# Builds and tests keldraw as CI does, on a clean clone: the three configurations' builds and
# tests (optimised with SIMD kernels, with the address and undefined-behaviour sanitizers,
# with the portable kernels only), the install check on the optimised build, the fuzz
# targets and the API reference. It prints one line a stage, with its time; each stage's
# output goes to build/logs/STAGE.log, whose name and last lines are printed when the stage
# fails. Any failure stops the run with a non-zero status.
#
# A stage is a function stage_NAME below, run in the order of the plan; add a new one to both.
# A stage runs as an if's condition, where errexit is off: its steps are chained with &&.
set -euo pipefail
cd "$(dirname "$0")/.."
logs=build/logs
jobs="$(nproc)"
plan=(tools release install release-tests sanitize sanitize-tests portable portable-tests
      python python-install fuzz docs web)

stage_tools() { KELDRAW_WEB=1 scripts/ensure-tools.sh && share_objects; }
stage_release() { build_preset release "${cached[@]}"; }
stage_install() { scripts/check-install.sh --no-python build/release; }
stage_release-tests() { ctest --preset release -j"$jobs"; }
stage_sanitize() { build_preset sanitize; }
stage_sanitize-tests() { seed_schedule sanitize && ctest --preset sanitize -j"$jobs"; }
stage_portable() { build_preset portable "${cached[@]}"; }
stage_portable-tests() { seed_schedule portable && ctest --preset portable -j"$jobs"; }
# The Python tests ran with each preset's tests. A build that found no pybind11 or numpy
# leaves them out, and pytest that collects nothing exits with 5: both are set-up failures.
stage_python() {
  for preset in release sanitize; do
    ctest --test-dir "build/$preset" -N -R '^python_module$' | grep -q 'Total Tests: 1' ||
      { echo "the Python module was not built in build/$preset"; return 1; }
  done
}
stage_python-install() { scripts/check-python-install.sh; }
stage_fuzz() { scripts/fuzz-smoke.sh 15; }
stage_docs() { scripts/docs.sh build/release; }
# The browser playground against the native host just built, where emscripten and Chromium
# are installed (ensure-tools installs both from Debian).
stage_web() {
  if command -v emcc >/dev/null && command -v chromium >/dev/null; then
    scripts/web.sh --test
  else
    echo "skipped: emscripten or Chromium is not installed"
  fi
}

# ctest starts the tests it knows to be slow first; a clean clone knows none, so the other
# suites take the release suite's times, and its slowest tests (the Python module's, the
# random operations) start at once, beside the rest, instead of last.
seed_schedule() {
  local times=build/release/Testing/Temporary/CTestCostData.txt to="build/$1/Testing/Temporary"
  mkdir -p "$to" && { [ -e "$to/CTestCostData.txt" ] || [ ! -e "$times" ] || cp "$times" "$to/"; }
}

# A preset, configured with any further options, then built.
build_preset() { cmake --preset "$1" "${@:2}" && cmake --build --preset "$1" -j"$jobs"; }

# The optimised and portable builds share their objects through ccache (which the tools
# stage installs): the portable build compiles again only what the kernel switch changes
# (the debug information of a shared object names the folder that compiled it first). The
# sanitizer build shares nothing and stays off the cache, which would only add its own work.
# The cache lives in build/, so a clean clone starts it cold.
cached=()
share_objects() {
  export CCACHE_DIR="$PWD/build/ccache" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  cached=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}

rm -rf "$logs"
mkdir -p "$logs"
total=$SECONDS
passed=0
for i in "${!plan[@]}"; do
  name="${plan[$i]}"
  log="$logs/$name.log"
  start=$SECONDS
  printf '[%2d/%d] %-15s' $((i + 1)) "${#plan[@]}" "$name"
  if "stage_$name" > "$log" 2>&1; then
    # A test stage also says how many tests passed (ctest's summary line).
    ran="$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")"
    passed=$((passed + ${ran:-0}))
    # A stage that had nothing to do says so on its last line.
    skipped="$(tail -n 1 "$log" | grep '^skipped: ' || true)"
    printf '%4d s%s%s\n' $((SECONDS - start)) "${ran:+  $ran tests}" "${skipped:+  $skipped}"
  else
    printf 'FAILED after %d s; the log is %s, ending:\n' $((SECONDS - start)) "$log"
    tail -n 40 "$log" | sed 's/^/  | /'
    exit 1
  fi
done
echo "all ${#plan[@]} stages passed in $((SECONDS - total)) s; logs in $logs/"
echo "$passed passed, 0 failed"
