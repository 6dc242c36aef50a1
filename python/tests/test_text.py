"""Fonts and text, when the library has them."""
import numpy as np
import pytest

import keldraw as kd

pytestmark = pytest.mark.skipif(not hasattr(kd, "PFont"), reason="built without text")


def canvas():
    dc = kd.PKelDraw()
    dc.CreateImage(kd.KD_TYPE_GRAY8, 120, 30)
    dc.Clear(255)
    ink = kd.PBrush()
    ink.CreateSolidBrush(0)
    dc.SelectBrush(ink)
    return dc


def test_text_inks_what_measure_text_says_and_takes_str_or_utf8():
    font = kd.PFont()
    assert font.CreateDefault(18) and font.GetPixelSize() == 18
    extent = font.MeasureText("Kel ħ")
    as_str, as_bytes = canvas(), canvas()
    assert kd.KdDrawText(as_str, 5, 4, "Kel ħ", font)
    assert kd.KdDrawText(as_bytes, 5, 4, "Kel ħ".encode(), font)
    assert np.array_equal(as_str.array(), as_bytes.array())
    inked = np.argwhere(as_str.array()[:, :, 0] < 255)
    left, top, right, bottom = extent.ink
    assert inked[:, 1].min() >= 5 + left and inked[:, 1].max() < 5 + right
    assert inked[:, 0].min() >= 4 + top and inked[:, 0].max() < 4 + bottom


def test_text_misuse_raises():
    font = kd.PFont()
    with pytest.raises(kd.Error, match="MeasureText: the font is empty"):
        font.MeasureText("x")
    with pytest.raises(TypeError):
        kd.KdDrawText(canvas(), 0, 0, 42, font)
    with pytest.raises(TypeError):
        kd.KdDrawText(canvas(), 0, 0, "x", None)
