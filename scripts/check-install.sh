#!/usr/bin/env bash
# The install check: builds the library and the program without tests or benchmarks,
# installs them into a fresh prefix chosen at install time, moves that folder, and then,
# from another folder,
#   - builds the hosts of tests/install and the README's host (cut from the README) through
#     the CMake package, and the README's host again through pkg-config;
#   - runs them: one includes C headers that define TRUE and FALSE (glib's where installed)
#     before <keldraw.h>, one saves and loads a PNG and a JPEG through the library, one
#     checks that keldraw/config.h says what the library holds (also through pkg-config);
#   - runs the installed keldraw: --version, demo and info, and looks for its man page,
#     docs and shape library;
#   - checks that no private header or empty folder is installed and that every installed
#     header compiles on its own.
# Everything happens in a temporary directory that is removed at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
jobs="${KELDRAW_JOBS:-6}"

cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELDRAW_TESTS=OFF -DKELDRAW_BENCH=OFF -DKELDRAW_TOOLS=ON
cmake --build "$work/build" -j"$jobs"
text="$(sed -n 's/^KELDRAW_TEXT:BOOL=//p' "$work/build/CMakeCache.txt")"
[ "$text" = ON ] && expect_text=1 || expect_text=0
cmake --install "$work/build" --prefix "$work/installed"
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

echo "=== the installed keldraw"
"$prefix/bin/keldraw" --version
"$prefix/bin/keldraw" demo -o gallery.png --quiet
"$prefix/bin/keldraw" info gallery.png
"$prefix/bin/keldraw" render "$root/examples/basics.kds" -o basics.jpg --quiet
"$prefix/bin/keldraw" info basics.jpg
for file in share/man/man1/keldraw.1 share/doc/keldraw/README.md share/doc/keldraw/CHANGELOG.md \
            share/doc/keldraw/script.md share/keldraw/_default.shp; do
  [ -s "$prefix/$file" ] || { echo "check-install: $file is not installed"; exit 1; }
done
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
echo "=== the Python package: pip install into a fresh venv, imported from another folder"
python="${KELDRAW_PYTHON:-/usr/bin/python3}"
"$python" -m venv --system-site-packages "$work/venv"   # numpy from the system
CMAKE_BUILD_PARALLEL_LEVEL="$jobs" "$work/venv/bin/pip" install --quiet --no-build-isolation "$root"
"$work/venv/bin/python" - <<'PYTHON'
import os
import sys

import keldraw as kd

package = os.path.dirname(kd.__file__)
assert package.startswith(sys.prefix), package   # the venv's copy, not a build tree's
assert any(name.startswith("libkeldraw.so") for name in os.listdir(package))
saved = kd.render("createimage 1 4 4\nclear #102030\nsavedibimage a.png\n")
assert saved["a.png"][0, 0].tolist() == [0x30, 0x20, 0x10]
# Errors, colour forms, the drawing layer and the stubs, as installed.
dc = kd.PKelDraw()
dc.CreateImage(kd.KD_TYPE_RGB565, 8, 8, fillValue=(255, 255, 255))
try:
    dc.FillRect((0, 0, 4, 4))
    raise SystemExit("no error without a brush")
except kd.Error as error:
    assert str(error) == "FillRect: no brush is selected", error
try:
    dc.CreateImage(42, 8, 8)
    raise SystemExit("no error for an unknown type")
except ValueError as error:
    assert isinstance(error, kd.ArgumentError), error
canvas = kd.Canvas(16, 16, background="#fff")
canvas.rectangle((2, 2, 14, 14), fill="#c83c14", outline=(0, 0, 0), width=2)
canvas.save("canvas.png")
assert kd.open("canvas.png").array("rgb")[8, 8].tolist() == [200, 60, 20]
for stub in ("__init__.pyi", "_keldraw.pyi", "py.typed"):
    assert os.path.exists(os.path.join(package, stub)), stub
print("keldraw", kd.__version__, "from", package)
PYTHON
echo "install check passed"
