#!/usr/bin/env bash
# Builds every libFuzzer target with clang and the sanitizers, then runs each one for a short
# while on its seed folder: fuzz/corpus/<name>/ for fuzz_<name>, or, when there is none, the
# folder of the name without its last word (fuzz_bmp_read starts from fuzz/corpus/bmp/).
# Exits non-zero when a target fails to build or finds a crash, a leak or a sanitizer error.
# Works from any clone location; without clang++ it says so and skips.
#
#   scripts/fuzz-smoke.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-smoke: clang++ not found, skipping the fuzz targets"
  exit 0
fi

build=build/fuzz-smoke
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKELDRAW_FUZZ=ON -DKELDRAW_SANITIZE=ON \
  -DKELDRAW_TESTS=OFF -DKELDRAW_BENCH=OFF -DKELDRAW_TOOLS=ON >/dev/null
cmake --build "$build" -j8

shopt -s nullglob
status=0
found=0
for source in fuzz/*.cpp; do
  name="$(basename "$source" .cpp)"
  target="$build/fuzz_$name"
  found=1
  seeds="fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds="fuzz/corpus/${name%_*}"
  # New inputs go to a scratch folder, so the committed seeds stay as they are.
  work="$build/corpus/$name"
  rm -rf "$work" "$build/artifacts/$name"
  mkdir -p "$work" "$build/artifacts/$name"
  folders=("$work")
  [ -d "$seeds" ] && folders+=("$seeds")
  echo "=== fuzz_$name for ${seconds}s"
  if ! ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$name/" "${folders[@]}"; then
    echo "fuzz-smoke: fuzz_$name failed; inputs in $build/artifacts/$name/"
    status=1
  fi
done
[ "$found" = 1 ] || echo "fuzz-smoke: no fuzz targets in fuzz/"
exit "$status"
