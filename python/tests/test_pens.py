"""Pen lines through the bindings' contexts, which are of a class derived from PKelDraw that
keeps the library's stamp: they take the library's own shortcuts for lines."""
import keldraw as kd
from conftest import context

INT_MIN, INT_MAX = -2**31, 2**31 - 1


def test_a_line_across_the_whole_coordinate_range_paints_only_its_band():
    # 6 x 10^10 steps; only those whose stamps reach the 16 x 16 image are taken.
    dc = context(kd.KD_TYPE_GRAY8, 16, 16)
    dc.Clear(255)
    pen = kd.PPen()
    assert pen.CreatePen(3, kd.KD_PEN_SQUARE, 0, 0)
    dc.SelectPen(pen)
    assert dc.DrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX)
    band = [[0 if abs(x - y) <= 2 else 255 for x in range(16)] for y in range(16)]
    assert [[dc.GetPixel(x, y) for x in range(16)] for y in range(16)] == band
    dc.SelectPen(None)
