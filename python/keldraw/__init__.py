"""keldraw: raster drawing contexts over in-memory images.

The classes and operations are the library's own (PKel, PKelDraw, PPen, PBrush, PTexture,
PShield, PPointArray, ...), with points and rectangles as tuples, point lists as sequences
or (n, 2) arrays, and numpy views of the pixels (PKel.array()).
"""
from ._keldraw import *  # noqa: F401,F403  (the library's names are the module's names)
from ._keldraw import KdGetVersion
from ._images import open, pack, unpack  # noqa: A001  (Pillow's name for it)
from ._scripts import ScriptError, render, render_many

__version__ = KdGetVersion()
