#!/usr/bin/env bash
# Builds a release of the library, installs it into a temporary prefix and builds a small host
# against it twice, through the CMake package and through pkg-config, then runs both hosts.
# Everything happens in a temporary directory that is removed at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELDRAW_TESTS=OFF -DKELDRAW_BENCH=OFF -DKELDRAW_TOOLS=OFF \
  -DCMAKE_INSTALL_PREFIX="$work/prefix" -DCMAKE_INSTALL_LIBDIR=lib
cmake --build "$work/build" -j8
cmake --install "$work/build"

echo "=== host through find_package(keldraw)"
cmake -S "$root/tests/install" -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/consumer"
"$work/consumer/consumer"

echo "=== host through pkg-config"
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# shellcheck disable=SC2046  # the flags are meant to split into words
${CXX:-c++} -std=c++17 -Wall -Wextra -Werror -o "$work/consumer-pc" "$root/tests/install/main.cc" \
  $(pkg-config --cflags --libs keldraw)
LD_LIBRARY_PATH="$work/prefix/lib" "$work/consumer-pc"
echo "install check passed"
