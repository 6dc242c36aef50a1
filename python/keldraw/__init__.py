"""keldraw: raster drawing contexts over in-memory images.

The classes and operations are the library's own (PKel, PKelDraw, PPen, PBrush, PTexture,
PShield, PPointArray, ...), with points and rectangles as tuples, point lists as sequences
or (n, 2) arrays, colours also as "#rrggbb" or (r, g, b), and numpy views of the pixels
(PKel.array()). Calls that cannot be carried out raise keldraw.Error (keldraw.ArgumentError
when the arguments are at fault); Canvas draws the common scenes in fewer lines.
"""
from ._keldraw import *  # noqa: F401,F403  (the library's names are the module's names)
from ._keldraw import ArgumentError, Error, KdGetVersion
from ._images import open, pack, unpack  # noqa: A001  (Pillow's name for it)
from ._scripts import ScriptError, render, render_many
from ._canvas import Canvas

__version__ = KdGetVersion()
