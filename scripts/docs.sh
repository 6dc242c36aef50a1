#!/usr/bin/env bash
# Builds the API reference: Doxygen over the installed headers (the generated ones
# included) into BUILD/reference/html/index.html, BUILD being the configured build folder
# given (scripts/test.sh passes its optimised build) or build/docs. Any warning fails it,
# and each is printed with its header and line: a public name without a comment reads
#   src/keldraw/image/kel.h:105: error: Member GetImageWidth() const (function) of class PKel is not documented.
# A header's comments are plain // comments (docs/api/doc_comments.py reads them): the one
# directly above a declaration, or after it on its line, documents it.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-}"
if [ -z "$build" ]; then
  scripts/ensure-tools.sh
  build=build/docs
  cmake -S . -B "$build" -G Ninja -DKELDRAW_TESTS=OFF -DKELDRAW_BENCH=OFF -DKELDRAW_PYTHON=OFF \
    >/dev/null
fi
log="$build/docs-build.log"
if cmake --build "$build" --target docs > "$log" 2>&1 && [ ! -s "$build/reference/warnings.txt" ]; then
  echo "The API reference is in $PWD/$build/reference/html/index.html"
  exit 0
fi
if [ -s "$build/reference/warnings.txt" ]; then
  echo "docs: the API reference has warnings:"
  sort -u "$build/reference/warnings.txt" | sed "s|^$PWD/||"
else
  cat "$log"
fi
exit 1
