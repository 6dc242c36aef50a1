#!/usr/bin/env bash
# Builds zlib, libpng, FreeType and HarfBuzz for WebAssembly from Debian's source packages:
#   web/third_party.sh SOURCE_DIR PREFIX JOBS
# The sources are fetched with apt-get source into SOURCE_DIR (through an apt configuration
# of their own there, so the machine's stays as it is) and the static libraries and headers
# are installed into PREFIX. emscripten's own ports would download these from the internet.
set -euo pipefail
src=$1 prefix=$2 jobs=$3
# The flags every library is compiled with; scripts/web.sh keys its cache on this file.
cflags="-O3 -msimd128"

fetch_sources() {
  local apt="$src/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  cat >"$apt/sources.list" <<EOF
deb-src http://deb.debian.org/debian $codename main
deb-src http://deb.debian.org/debian $codename-updates main
deb-src http://deb.debian.org/debian-security $codename-security main
EOF
  local options=(-q -o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
                 -o APT::Sandbox::User=root)
  apt-get "${options[@]}" update >/dev/null
  (cd "$src" && apt-get "${options[@]}" source zlib libpng1.6 freetype harfbuzz >/dev/null 2>&1)
}

# The one folder apt-get source unpacked for a package (NAME-VERSION).
unpacked() { find "$src" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

# Compiles C sources in parallel into a static library: LIBRARY SOURCE... (-I and -D flags in
# the array `extra`).
archive() {
  local library=$1
  shift
  local objects="$src/objects/$(basename "$library" .a)"
  mkdir -p "$objects"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'emcc '"$cflags ${extra[*]}"' -c "$1" -o "$2/$(basename "$1").o"' _ {} "$objects"
  emar rcs "$library" "$objects"/*.o
}

build_zlib() {
  local dir
  dir=$(unpacked zlib)
  extra=(-DHAVE_UNISTD_H -DHAVE_STDARG_H)
  archive "$prefix/lib/libz.a" "$dir"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread}.c \
    "$dir"/{gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
  cp "$dir/zlib.h" "$dir/zconf.h" "$prefix/include/"
}

build_libpng() {
  local dir
  dir=$(unpacked libpng1.6)
  cp "$dir/scripts/pnglibconf.h.prebuilt" "$dir/pnglibconf.h"
  extra=(-I"$prefix/include")
  archive "$prefix/lib/libpng.a" "$dir"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio}.c \
    "$dir"/{pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c
  cp "$dir/png.h" "$dir/pngconf.h" "$dir/pnglibconf.h" "$prefix/include/"
}

build_freetype() {
  local dir
  dir=$(unpacked freetype)
  # As Debian builds it (without bzip2 and HarfBuzz); colour bitmap fonts (PNG) and WOFF2
  # (Brotli) are not needed for the page's fonts.
  emcmake cmake -S "$dir" -B "$src/freetype-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    >/dev/null
  cmake --build "$src/freetype-build" -j "$jobs" >/dev/null
  cmake --install "$src/freetype-build" >/dev/null
}

build_harfbuzz() {
  local dir
  dir=$(unpacked harfbuzz)
  # The amalgamated source, in parts so that they compile in parallel: every source file it
  # includes, each on its own (the single file takes minutes on one core).
  local sources=()
  while read -r name; do sources+=("$dir/src/$name"); done < <(
    sed -n 's/^#include "\(.*\.cc\)"$/\1/p' "$dir/src/harfbuzz.cc")
  local objects="$src/objects/harfbuzz"
  mkdir -p "$objects"
  local flags="$cflags -std=c++11 -fno-exceptions -fno-rtti -fno-threadsafe-statics -DHB_NO_MT \
    -DHAVE_FREETYPE=1 -DHAVE_FT_GET_VAR_BLEND_COORDINATES=1 -DHAVE_FT_SET_VAR_BLEND_COORDINATES=1 \
    -DHAVE_FT_DONE_MM_VAR=1 -DHAVE_FT_GET_TRANSFORM=1 -I$prefix/include/freetype2"
  printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c \
    'em++ '"$flags"' -c "$1" -o "$2/$(basename "$1").o"' _ {} "$objects"
  emar rcs "$prefix/lib/libharfbuzz.a" "$objects"/*.o
  mkdir -p "$prefix/include/harfbuzz"
  cp "$dir"/src/hb*.h "$prefix/include/harfbuzz/"
}

mkdir -p "$src" "$prefix/lib" "$prefix/include"
fetch_sources
build_zlib
build_libpng
build_freetype
build_harfbuzz
