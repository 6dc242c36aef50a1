#!/usr/bin/env bash
# The install check: builds the library and the program without tests or benchmarks (or
# takes the built folder given as its argument), installs them into a fresh prefix chosen at
# install time, moves that folder, and then, from another folder,
#   - builds the hosts of tests/install and the README's host (cut from the README) through
#     the CMake package, and the README's host again through pkg-config;
#   - runs them: one includes C headers that define TRUE and FALSE (glib's where installed)
#     before <keldraw.h>, one saves and loads a PNG and a JPEG through the library, one
#     checks that keldraw/config.h says what the library holds (also through pkg-config);
#   - runs the demo of the build tree's keldraw and of a copy of it (its gallery and shape
#     library are built in);
#   - runs the installed keldraw: --version, demo and info, and looks for its man page,
#     docs, licence and shape library;
#   - checks that no private header or empty folder is installed and that every installed
#     header compiles on its own;
#   - runs scripts/check-python-install.sh (not with --no-python).
# Everything happens in a temporary directory that is removed at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
jobs="${KELDRAW_JOBS:-$(nproc)}"

# --no-python leaves the Python package's check out; a build folder given (scripts/test.sh
# passes its optimised build) is installed as it is.
python_too=1
if [ "${1:-}" = --no-python ]; then
  python_too=0
  shift
fi
build="${1:-}"
if [ -z "$build" ]; then
  build="$work/build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKELDRAW_TESTS=OFF -DKELDRAW_BENCH=OFF -DKELDRAW_TOOLS=ON
  cmake --build "$build" -j"$jobs"
fi
build="$(cd "$build" && pwd)"
text="$(sed -n 's/^KELDRAW_TEXT:BOOL=//p' "$build/CMakeCache.txt")"
[ "$text" = ON ] && expect_text=1 || expect_text=0
cmake --install "$build" --prefix "$work/installed"
# Moved after installing: nothing in the install may name the folder it was installed to.
mv "$work/installed" "$prefix"
libdir="$(find "$prefix" -name 'libkeldraw.so' -printf '%h\n' | head -n 1)"

mkdir -p "$work/elsewhere"
cd "$work/elsewhere"

# The README's host: the C++ block under its "A host in ten lines" heading.
awk '/^## A host in ten lines/ { section = 1 } section && /^```cpp/ { code = 1; next }
     code && /^```/ { exit } code { print }' "$root/README.md" > readme_host.cc
[ -s readme_host.cc ] || { echo "check-install: no host found in README.md"; exit 1; }

echo "=== hosts through find_package(keldraw)"
cmake -S "$root/tests/install" -B consumers -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DREADME_HOST="$PWD/readme_host.cc" -DEXPECT_TEXT="$expect_text"
cmake --build consumers
for host in consumer c_macros_first image_files config_facts readme_host; do
  echo "--- $host"
  "consumers/$host"
done
[ -s orange.bmp ] || { echo "check-install: the README's host wrote no orange.bmp"; exit 1; }

echo "=== the README's host through pkg-config"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046  # the flags are meant to split into words
${CXX:-c++} -std=c++17 -Wall -Wextra -Werror -o readme_host_pc readme_host.cc \
  $(pkg-config --cflags --libs keldraw)
rm -f orange.bmp
LD_LIBRARY_PATH="$libdir" ./readme_host_pc
[ -s orange.bmp ]
echo "=== keldraw/config.h through pkg-config"
# shellcheck disable=SC2046
${CXX:-c++} -std=c++17 -Wall -Wextra -Werror -DKD_EXPECT_TEXT="$expect_text" -o config_facts_pc \
  "$root/tests/install/config_facts.cc" $(pkg-config --cflags --libs keldraw)
LD_LIBRARY_PATH="$libdir" ./config_facts_pc

echo "=== the build tree's keldraw, and a copy of it, from another folder"
"$build/keldraw" demo -o gallery-build.png --quiet
cp "$build/keldraw" ./keldraw-copy
./keldraw-copy demo -o gallery-copy.png --quiet
cmp gallery-build.png gallery-copy.png

echo "=== the installed keldraw"
"$prefix/bin/keldraw" --version
"$prefix/bin/keldraw" demo -o gallery.png --quiet
"$prefix/bin/keldraw" info gallery.png
cmp gallery.png gallery-build.png
"$prefix/bin/keldraw" render "$root/examples/basics.kds" -o basics.jpg --quiet
"$prefix/bin/keldraw" info basics.jpg
for file in share/man/man1/keldraw.1 share/doc/keldraw/README.md share/doc/keldraw/CHANGELOG.md \
            share/doc/keldraw/LICENSE share/doc/keldraw/script.md \
            share/doc/keldraw/img/fillrect.png share/keldraw/_default.shp; do
  [ -s "$prefix/$file" ] || { echo "check-install: $file is not installed"; exit 1; }
done
grep -q '^License: MIT$' "$libdir/pkgconfig/keldraw.pc" ||
  { echo "check-install: keldraw.pc names no licence"; exit 1; }
if find "$prefix" -type d -empty | grep -q .; then
  echo "check-install: empty folders installed:"; find "$prefix" -type d -empty; exit 1
fi
if find "$prefix/include" -name '*_p.h' | grep -q .; then
  echo "check-install: private headers installed"; exit 1
fi
# Every installed header compiles on its own.
while IFS= read -r header; do
  echo "#include <${header#"$prefix/include/"}>" |
    ${CXX:-c++} -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include" -x c++ - ||
    { echo "check-install: $header does not compile on its own"; exit 1; }
done < <(find "$prefix/include" -name '*.h')
# The Python package, installed the Python way: a script of its own, which scripts/test.sh
# runs as a stage of its own.
[ "$python_too" = 0 ] || "$root/scripts/check-python-install.sh"
echo "install check passed"
