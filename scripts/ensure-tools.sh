#!/usr/bin/env bash
# Installs the build tools and libraries keldraw needs where the machine lacks them.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v pkg-config >/dev/null || need+=(pkg-config)
command -v doxygen >/dev/null || need+=(doxygen)
command -v ccache >/dev/null || need+=(ccache)
# The fuzz targets: clang with libFuzzer and the sanitizers' runtimes.
command -v clang++ >/dev/null || need+=(clang)
compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
  need+=(libclang-rt-dev)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -e /usr/include/png.h ] || need+=(libpng-dev)
[ -e /usr/include/jpeglib.h ] || need+=(libjpeg-dev)
[ -e /usr/include/glib-2.0/glib.h ] || need+=(libglib2.0-dev)
/usr/bin/python3 -c 'import PIL' 2>/dev/null || need+=(python3-pil)
[ -e /usr/include/freetype2/ft2build.h ] || need+=(libfreetype-dev)
[ -e /usr/include/harfbuzz/hb.h ] || need+=(libharfbuzz-dev)
[ -e /usr/include/fontconfig/fontconfig.h ] || need+=(libfontconfig-dev)
[ -e /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || need+=(fonts-dejavu-core)
# The peer benchmark's libraries, asked for by scripts/peer-bench.sh only.
[ -z "${KELDRAW_PEERS:-}" ] || [ -e /usr/include/pixman-1/pixman.h ] || need+=(libpixman-1-dev)
[ -z "${KELDRAW_PEERS:-}" ] || [ -e /usr/include/cairo/cairo.h ] || need+=(libcairo2-dev)
[ -z "${KELDRAW_PEERS:-}" ] || [ -e /usr/include/opencv4/opencv2/imgproc.hpp ] || need+=(libopencv-dev)
[ -z "${KELDRAW_PEERS:-}" ] || [ -e /usr/include/agg2/agg_basics.h ] || need+=(libagg-dev)
[ -z "${KELDRAW_PEERS:-}" ] || [ -e /usr/include/libmypaint/mypaint-brush.h ] || need+=(libmypaint-dev)
[ -z "${KELDRAW_PEERS:-}" ] || command -v taskset >/dev/null || need+=(util-linux)
# The browser playground's build and test, asked for by scripts/web.sh and scripts/test.sh.
[ -z "${KELDRAW_WEB:-}" ] || command -v emcc >/dev/null || need+=(emscripten)
[ -z "${KELDRAW_WEB:-}" ] || [ -e /usr/share/nodejs/acorn ] || need+=(node-acorn)
[ -z "${KELDRAW_WEB:-}" ] || command -v npm >/dev/null || need+=(npm)
[ -z "${KELDRAW_WEB:-}" ] || command -v chromium >/dev/null || need+=(chromium)
[ -z "${KELDRAW_WEB:-}" ] || command -v dpkg-source >/dev/null || need+=(dpkg-dev)
[ -e /usr/include/pybind11/pybind11.h ] || need+=(pybind11-dev)
compgen -G "/usr/include/python3*/Python.h" >/dev/null || need+=(python3-dev)
/usr/bin/python3 -c "import numpy" 2>/dev/null || need+=(python3-numpy)
# pip install of the package without the package index, into a venv
# (scripts/check-python-install.sh).
/usr/bin/python3 -c "import setuptools" 2>/dev/null || need+=(python3-setuptools)
/usr/bin/python3 -c "import wheel" 2>/dev/null || need+=(python3-wheel)
/usr/bin/python3 -c "import ensurepip, venv" 2>/dev/null || need+=(python3-venv)
# The type stubs of the Python package, made at build time by stubgen.
/usr/bin/python3 -c "import mypy.stubgen" 2>/dev/null || need+=(python3-mypy)
/usr/bin/python3 -c "import pytest" 2>/dev/null || need+=(python3-pytest)
/usr/bin/python3 -c "import dask" 2>/dev/null || need+=(python3-dask)
/usr/bin/python3 -c "import distributed" 2>/dev/null || need+=(python3-distributed)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  # Another install on the machine holds the package lock for a while: wait for it.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q -o DPkg::Lock::Timeout=300 "${need[@]}"
fi
