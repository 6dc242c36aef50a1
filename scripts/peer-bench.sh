#!/usr/bin/env bash
# Installs the peers (pixman, cairo, OpenCV, AGG, libmypaint) where missing, builds the peer
# benchmark in its own optimised build and runs it pinned to one core. Arguments go to the
# benchmark:
#   scripts/peer-bench.sh                 every case, 7 repetitions
#   scripts/peer-bench.sh --quick blit    the masked transfers, one repetition
# KELDRAW_BENCH_CORE picks the core (default: the last one).
set -euo pipefail
cd "$(dirname "$0")/.."
KELDRAW_PEERS=1 scripts/ensure-tools.sh
build=build/peers
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDRAW_PEER_BENCH=ON \
  -DKELDRAW_TESTS=OFF -DKELDRAW_BENCH=OFF -DKELDRAW_TOOLS=OFF >/dev/null
if ! cmake --build "$build" --target keldraw_peer_bench -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))" \
    >"$build/build.log" 2>&1; then
  cat "$build/build.log"
  exit 1
fi
core=${KELDRAW_BENCH_CORE:-$(( $(nproc) - 1 ))}
exec taskset -c "$core" "$build/bench/peers/keldraw_peer_bench" "$@"
