"""keldraw.Canvas draws what the same calls on the bindings draw."""
import numpy as np
import pytest

import keldraw as kd

TEXT = hasattr(kd, "PFont")


def canvas_scene():
    c = kd.Canvas(120, 90, background="#fff")
    c.polygon([(10, 80), (60, 10), (110, 80)], fill="#285ac8", outline="#102040", width=2)
    c.line((5, 85), (115, 5), width=4, color="#d22828", dash="dash")
    c.ellipse((45, 35, 75, 65), fill="#f0c020", outline=(0, 0, 0))
    c.rectangle((4, 4, 40, 24), fill="#e8e8e8", outline="#000", width=3)
    c.flood((118, 88), fill="#eef4ff", tolerance=0)
    if TEXT:
        c.text((50, 70), "Kel", size=14, fill="#000")
    return c


def bindings_scene():
    dc = kd.PKelDraw()
    dc.CreateImage(kd.KD_TYPE_RGB24, 120, 90)
    dc.Clear(0xFFFFFF)
    keep = []

    def brush(colour):
        b = kd.PBrush()
        b.CreateSolidBrush(dc.GetColorRef(colour))
        dc.SelectBrush(b)
        keep.append(b)

    def pen(colour, size, shape=kd.KD_PEN_CIRCLE, style=kd.KD_LINE_SOLID):
        p = kd.PPen()
        p.CreatePen(size, shape, dc.GetColorRef(colour), 0)
        p.SetLineStyle(style)
        dc.SelectPen(p)
        keep.append(p)

    triangle = [(10, 80), (60, 10), (110, 80)]
    brush(kd.RGB(0x28, 0x5A, 0xC8))
    dc.FillPolygon(triangle)
    pen(kd.RGB(0x10, 0x20, 0x40), 2)
    dc.DrawPolyLine(triangle + triangle[:1])
    pen(kd.RGB(0xD2, 0x28, 0x28), 4, style=kd.KD_LINE_DASH)
    dc.DrawLine(5, 85, 115, 5)
    brush(kd.RGB(0xF0, 0xC0, 0x20))
    dc.FillEllipse((45, 35, 75, 65))
    pen(0, 1)
    dc.FrameEllipse((45, 35, 75, 65))
    brush(kd.RGB(0xE8, 0xE8, 0xE8))
    dc.FillRect((4, 4, 40, 24))
    pen(0, 3, kd.KD_PEN_SQUARE)
    dc.FrameRect((4, 4, 40, 24))
    brush(kd.RGB(0xEE, 0xF4, 0xFF))
    dc.FloodFill((118, 88), 0)
    if TEXT:
        brush(0)
        font = kd.PFont()
        font.CreateDefault(14)
        kd.KdDrawText(dc, 50, 70, "Kel", font)
    return dc


def test_the_scene_is_the_bindings_scene():
    c, dc = canvas_scene(), bindings_scene()
    assert np.array_equal(c.dc.array(), dc.array())
    assert np.array_equal(c.array(), dc.array()[..., ::-1])
    assert len(np.unique(c.array().reshape(-1, 3), axis=0)) > 6  # every colour is there


def test_objects_are_made_once_and_kept():
    c = kd.Canvas(20, 20)
    c.rectangle((0, 0, 5, 5), fill="#123456")
    first = c.dc.GetBrush()
    c.ellipse((5, 5, 15, 15), fill="#f00")
    c.rectangle((0, 10, 5, 15), fill="#123456")
    assert c.dc.GetBrush() is first


@pytest.mark.parametrize("call", [
    lambda c: c.rectangle((0, 0, 4, 4)),
    lambda c: c.line((0, 0), (4, 4), dash="dotted"),
    lambda c: c.ellipse((0, 0, 4, 4), fill="red"),
    lambda c: c.line((0, 0), (4, 4), width=0),
])
def test_misuse_raises(call):
    with pytest.raises(kd.ArgumentError):
        call(kd.Canvas(8, 8))


def test_the_canvas_saves_and_shows_itself(tmp_path):
    c = kd.Canvas(8, 6, background=(10, 20, 30))
    c.save(tmp_path / "c.png")
    assert kd.open(tmp_path / "c.png").array("rgb")[0, 0].tolist() == [10, 20, 30]
    assert repr(c) == "<keldraw.Canvas 8 x 6>" and c._repr_png_()[:4] == b"\x89PNG"
