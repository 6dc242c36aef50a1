#!/usr/bin/env bash
# Builds every libFuzzer target with clang and the sanitizers, then runs each one for a short
# while on its seed folder: fuzz/corpus/<name>/ for fuzz_<name>, or, when there is none, the
# folder of the name without its last word (fuzz_bmp_read starts from fuzz/corpus/bmp/).
# The targets run side by side, one a core, each for the full time and each into its own log
# (build/fuzz-smoke/logs/), which is named, with its last lines, when the target fails.
# Exits non-zero when a target fails to build or finds a crash, a leak or a sanitizer error.
# Works from any clone location; without clang++ it says so and skips.
#
#   scripts/fuzz-smoke.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
jobs="$(nproc)"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-smoke: clang++ not found, skipping the fuzz targets"
  exit 0
fi

build=build/fuzz-smoke
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKELDRAW_FUZZ=ON -DKELDRAW_SANITIZE=ON \
  -DKELDRAW_TESTS=OFF -DKELDRAW_BENCH=OFF -DKELDRAW_TOOLS=ON -DKELDRAW_PYTHON=OFF >/dev/null
cmake --build "$build" -j"$jobs"
rm -rf "$build/logs"
mkdir -p "$build/logs"

# Runs fuzz_NAME for the given time; its output goes to its log.
run_target() {
  local name="$1" seeds="fuzz/corpus/$1"
  [ -d "$seeds" ] || seeds="fuzz/corpus/${name%_*}"
  # New inputs go to a scratch folder, so the committed seeds stay as they are.
  local work="$build/corpus/$name" artifacts="$build/artifacts/$name"
  rm -rf "$work" "$artifacts"
  mkdir -p "$work" "$artifacts"
  local folders=("$work")
  [ -d "$seeds" ] && folders+=("$seeds")
  local log="$build/logs/$name.log"
  if ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$build/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "${folders[@]}" > "$log" 2>&1; then
    echo "fuzz_$name: $(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs in ${seconds}s"
  else
    echo "fuzz-smoke: fuzz_$name failed; its log is $log, inputs in $artifacts/:"
    tail -n 30 "$log"
    return 1
  fi
}

shopt -s nullglob
names=()
for source in fuzz/*.cpp; do names+=("$(basename "$source" .cpp)"); done
[ ${#names[@]} -gt 0 ] || { echo "fuzz-smoke: no fuzz targets in fuzz/"; exit 0; }
status=0
running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit "$status"
