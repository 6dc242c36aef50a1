"""Canvas: the common scene drawn the way a Pillow user expects, over the bindings."""
from __future__ import annotations

from typing import Any, Optional, Sequence, Tuple, Union

import numpy as np

from ._keldraw import (KD_CAP_BUTT, KD_CAP_ROUND, KD_CAP_SQUARE, KD_FILL_EVENODD,
                       KD_FILL_NONZERO, KD_JOIN_BEVEL, KD_JOIN_MITER, KD_JOIN_ROUND,
                       KD_LINE_DASH, KD_LINE_DASHDOT, KD_LINE_DASHDOTDOT, KD_LINE_DOT,
                       KD_LINE_SOLID, KD_PEN_CIRCLE, KD_PEN_SQUARE, KD_TYPE_RGB24,
                       ArgumentError, KdFillPath, KdStroke, KdStrokePath, PBrush, PKelDraw,
                       PPath, PPen)

Colour = Union[int, str, Tuple[int, int, int]]
Point = Tuple[int, int]
Box = Tuple[int, int, int, int]

_DASHES = {"solid": KD_LINE_SOLID, "dash": KD_LINE_DASH, "dot": KD_LINE_DOT,
           "dashdot": KD_LINE_DASHDOT, "dashdotdot": KD_LINE_DASHDOTDOT}
_RULES = {"nonzero": KD_FILL_NONZERO, "evenodd": KD_FILL_EVENODD}
_JOINS = {"miter": KD_JOIN_MITER, "round": KD_JOIN_ROUND, "bevel": KD_JOIN_BEVEL}
_CAPS = {"butt": KD_CAP_BUTT, "round": KD_CAP_ROUND, "square": KD_CAP_SQUARE}


def _named(what, names, name):
    if name not in names:
        raise ArgumentError("Canvas: %s is one of %s, not %r" % (what, ", ".join(names), name))
    return names[name]


def _key(colour):
    """A colour as a dictionary key: "#ABC" and "#abc", (1, 2, 3) and [1, 2, 3] are one."""
    if isinstance(colour, str):
        return colour.lower()
    return tuple(colour) if isinstance(colour, (list, tuple)) else colour


class Canvas:
    """An image to draw on with colours as "#rrggbb" or (r, g, b) and boxes as (left, top,
    right, bottom), right and bottom excluded as everywhere in keldraw.

    Lines take color=, shapes fill= and outline= (and width= for the outline), text fill=;
    paths are drawn anti-aliased.
    Pens, brushes and fonts are made on first use and kept; c.dc is the PKelDraw for
    everything else. Misuse raises keldraw.ArgumentError, a call that needs what is not
    there keldraw.Error.
    """

    def __init__(self, width: int, height: int, background: Colour = "#fff",
                 type: int = KD_TYPE_RGB24):
        self.dc = PKelDraw()
        self.dc.CreateImage(type, width, height)
        self.dc.Clear(background)
        self._brushes, self._pens, self._fonts = {}, {}, {}

    def _fill_with(self, fill):
        key = _key(fill)
        if key not in self._brushes:
            brush = PBrush()
            brush.CreateSolidBrush(fill)
            self._brushes[key] = brush
        self.dc.SelectBrush(self._brushes[key])

    def _draw_with(self, color, width, dash="solid", shape=KD_PEN_CIRCLE):
        if dash not in _DASHES:
            raise ArgumentError("Canvas: dash is one of %s, not %r" % (", ".join(_DASHES), dash))
        key = (_key(color), width, dash, shape)
        if key not in self._pens:
            pen = PPen()
            pen.CreatePen(width, shape, color)
            pen.SetLineStyle(_DASHES[dash])
            self._pens[key] = pen
        self.dc.SelectPen(self._pens[key])

    @staticmethod
    def _paints(fill, outline):
        if fill is None and outline is None:
            raise ArgumentError("Canvas: give fill=, outline= or both")

    def line(self, p: Point, q: Point, color: Colour = "#000", width: int = 1,
             dash: str = "solid") -> None:
        """A line from p to q, width pixels wide, solid or dashed ("dash", "dot", ...)."""
        self._draw_with(color, width, dash)
        self.dc.DrawLine(p[0], p[1], q[0], q[1])

    def rectangle(self, box: Box, fill: Optional[Colour] = None,
                  outline: Optional[Colour] = None, width: int = 1) -> None:
        """A rectangle, filled, outlined inside its edge, or both."""
        self._paints(fill, outline)
        if fill is not None:
            self._fill_with(fill)
            self.dc.FillRect(box)
        if outline is not None:
            self._draw_with(outline, width, shape=KD_PEN_SQUARE)
            self.dc.FrameRect(box)

    def ellipse(self, box: Box, fill: Optional[Colour] = None, outline: Optional[Colour] = None,
                width: int = 1) -> None:
        """The ellipse inscribed in the box, filled, outlined, or both."""
        self._paints(fill, outline)
        if fill is not None:
            self._fill_with(fill)
            self.dc.FillEllipse(box)
        if outline is not None:
            self._draw_with(outline, width)
            self.dc.FrameEllipse(box)

    def polygon(self, points: Sequence[Point], fill: Optional[Colour] = None,
                outline: Optional[Colour] = None, width: int = 1) -> None:
        """The polygon of the points (even-odd rule), filled, outlined, or both."""
        self._paints(fill, outline)
        points = [tuple(p) for p in points]
        if fill is not None:
            self._fill_with(fill)
            self.dc.FillPolygon(points)
        if outline is not None:
            self._draw_with(outline, width)
            self.dc.DrawPolyLine(points + points[:1])

    def path(self, path: Union[PPath, str], fill: Optional[Colour] = None,
             outline: Optional[Colour] = None, width: float = 1.0, rule: str = "nonzero",
             join: str = "miter", cap: str = "butt", dash: Optional[Sequence[float]] = None,
             opacity: int = 255) -> None:
        """A path (a PPath, or SVG path data) anti-aliased: filled by the rule ("nonzero" or
        "evenodd"), outlined width wide (0: a hairline) with the join ("miter", "round",
        "bevel"), the cap ("butt", "round", "square") and the dash lengths, or both."""
        self._paints(fill, outline)
        if isinstance(path, str):
            path = PPath.from_svg(path)
        if fill is not None:
            self._fill_with(fill)
            KdFillPath(self.dc, path, _named("rule", _RULES, rule), opacity)
        if outline is not None:
            stroke = KdStroke(width=width, join=_named("join", _JOINS, join),
                              cap=_named("cap", _CAPS, cap), dashes=list(dash or []))
            self._fill_with(outline)
            KdStrokePath(self.dc, path, stroke, opacity)

    def flood(self, seed: Point, fill: Colour, tolerance: int = 0) -> None:
        """Fills the region around the seed whose colour is within the tolerance of its."""
        self._fill_with(fill)
        self.dc.FloodFill(tuple(seed), tolerance)

    def text(self, xy: Point, text: str, fill: Colour = "#000", size: int = 16,
             font: Optional[str] = None) -> None:
        """The text with its line's top-left corner at xy, in DejaVu Sans, or the font
        named: a font file (a path) or a family name fontconfig knows."""
        from ._keldraw import KdDrawText, PFont  # there when the library has text

        key = (font, size)
        if key not in self._fonts:
            face = PFont()
            if font is None:
                face.CreateDefault(size)
            elif "/" in str(font) or str(font).lower().endswith((".ttf", ".otf", ".ttc")):
                face.CreateFromFile(str(font), size)
            else:
                face.CreateFromFamily(font, size)
            self._fonts[key] = face
        self._fill_with(fill)
        KdDrawText(self.dc, xy[0], xy[1], text, self._fonts[key])

    def save(self, path: Any, **options: Any) -> None:
        """Writes the image, the format by the name's extension (PKel.save's options)."""
        self.dc.save(path, **options)

    def array(self, order: Optional[str] = "rgb") -> np.ndarray:
        """The pixels as numpy, red first by default (PKel.array's orders)."""
        return self.dc.array(order)

    def __repr__(self) -> str:
        return "<keldraw.Canvas %d x %d>" % (self.dc.GetImageWidth(), self.dc.GetImageHeight())

    def _repr_png_(self) -> Optional[bytes]:
        return self.dc._repr_png_()
