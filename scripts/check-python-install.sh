#!/usr/bin/env bash
# The Python package's install check: pip installs the clone, without the package index, into
# a fresh venv (with the system's site packages, for numpy), and imports it from another
# folder: its errors, colour forms, drawing layer and stubs, as installed.
# scripts/check-install.sh runs it last; scripts/test.sh runs it as a stage of its own.
# Everything happens in a temporary directory that is removed at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
jobs="${KELDRAW_JOBS:-$(nproc)}"
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"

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
echo "Python install check passed"
