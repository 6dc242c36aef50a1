#!/usr/bin/env bash
# Builds the browser playground into build/web/site: the library and the script interpreter
# compiled to WebAssembly (emscripten), the page, its fonts, the shape library and the
# examples.
#   scripts/web.sh [--jobs N] [--no-cache] [--serve [PORT]] [--test]
# --serve serves the page on http://localhost:PORT (8080) once built; --test runs the
# browser test (headless Chromium against the native keldraw, which it builds if missing).
# zlib, libpng, FreeType and HarfBuzz are built for WebAssembly from Debian's source
# packages, inside build/web, and kept in ${XDG_CACHE_HOME:-$HOME/.cache}/keldraw-web/
# under a key of their versions and build flags; --no-cache builds them anew and leaves the
# cache alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/web
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
use_cache=1 serve= port=8080 run_test=

usage() { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; }
while [ $# -gt 0 ]; do
  case $1 in
    --jobs) jobs=$2; shift ;;
    --no-cache) use_cache= ;;
    --serve) serve=1; if [[ ${2:-} =~ ^[0-9]+$ ]]; then port=$2; shift; fi ;;
    --test) run_test=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "web.sh: unexpected argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

KELDRAW_WEB=1 scripts/ensure-tools.sh
# emscripten's tools need Debian's acorn, which lives outside node's own search path.
export NODE_PATH=/usr/share/nodejs

mkdir -p "$out"

# ---------------------------------------------------------------- third-party libraries
third_party_key() {
  {
    emcc --version | head -n 1
    dpkg-query -W -f='${Package} ${Version}\n' zlib1g libpng16-16 libfreetype6 libharfbuzz0b
    cat web/third_party.sh
  } | sha256sum | cut -c1-16
}

build_third_party() {
  rm -rf "$out/third-party"
  mkdir -p "$out/third-party"
  web/third_party.sh "$out/third-party/src" "$1" "$jobs" >"$out/third-party/build.log" 2>&1 ||
    { tail -n 40 "$out/third-party/build.log"; exit 1; }
}

third_party=$out/third-party/prefix
if [ -n "$use_cache" ]; then
  cached=${XDG_CACHE_HOME:-$HOME/.cache}/keldraw-web/third-party-$(third_party_key)
  if [ -e "$cached/done" ]; then
    third_party=$cached
  else
    echo "web: building zlib, libpng, FreeType and HarfBuzz for WebAssembly (nothing cached in $cached)"
    build_third_party "$out/third-party/prefix"
    # Put in place whole, so that a run beside this one sees all of it or nothing.
    mkdir -p "$(dirname "$cached")"
    staged=$(mktemp -d "$cached.XXXXXX")
    cp -r "$out/third-party/prefix/." "$staged/"
    touch "$staged/done"
    mv -T "$staged" "$cached" 2>/dev/null || rm -rf "$staged"  # another run was first
    third_party=$cached
  fi
else
  echo "web: building zlib, libpng, FreeType and HarfBuzz for WebAssembly (no cache)"
  build_third_party "$third_party"
fi

# ---------------------------------------------------------------- the module and the page
emcmake cmake -S web -B "$out/module" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELDRAW_WEB_THIRD_PARTY="$third_party" >"$out/configure.log" 2>&1 ||
  { cat "$out/configure.log"; exit 1; }
cmake --build "$out/module" -j "$jobs" >"$out/build.log" 2>&1 || { tail -n 60 "$out/build.log"; exit 1; }

site=$out/site
rm -rf "$site"
mkdir -p "$site/js" "$site/fonts" "$site/data"
cp web/index.html web/playground.css "$site/"
cp web/js/*.js "$site/js/"
cp "$out/module/keldraw.js" "$out/module/keldraw.wasm" "$site/"
# The DejaVu faces the gallery and the examples name (fonts-dejavu-core).
for face in DejaVuSans DejaVuSans-Bold DejaVuSerif-Bold; do
  cp "/usr/share/fonts/truetype/dejavu/$face.ttf" "$site/fonts/"
done
cp data/_default.shp "$site/data/"
node web/tools/manifest.mjs "$site" data/gallery.kds examples/*.kds
echo "web: the playground is in $site"

if [ -n "$run_test" ]; then
  if [ ! -x build/release/keldraw ]; then
    cmake --preset release >/dev/null
    cmake --build build/release -j "$jobs" --target keldraw_cli >/dev/null
  fi
  npm_dir=$out/npm
  mkdir -p "$npm_dir"
  cp web/test/package.json web/test/package-lock.json "$npm_dir/"
  (cd "$npm_dir" && npm ci --ignore-scripts --silent --no-audit --no-fund >/dev/null)
  NODE_PATH=$npm_dir/node_modules node web/test/browser_test.mjs --site "$site" \
    --keldraw build/release/keldraw --work "$out/test"
fi
if [ -n "$serve" ]; then
  node web/tools/serve.mjs "$site" "$port"
fi
