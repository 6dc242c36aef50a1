"""Colours the Python way: "#rrggbb", "#rgb" and (r, g, b) paint the same on every type;
a plain int keeps its C++ meaning; arrays red first."""
import numpy as np
import pytest

import keldraw as kd
from conftest import ALL_TYPES, context

COLOUR = (200, 60, 20)


def widened(value, bits):
    top = (1 << bits) - 1
    return (round(value * top / 255) * 255 + top // 2) // top


def shown(dc):
    """The colour of pixel (1, 1), red first, as the library reads it."""
    b, g, r = dc.Get24bitHorLine(1, 1, 1)
    return int(r), int(g), int(b)


@pytest.mark.parametrize("type", ALL_TYPES)
def test_one_colour_paints_the_same_pixel_with_every_object_on_every_type(type):
    cleared, filled, hatched, stamped = (context(type, 4, 4) for _ in range(4))
    cleared.Clear("#c83c14")
    brush = kd.PBrush()
    brush.CreateSolidBrush(COLOUR)  # made before any context: converted when selected
    filled.SelectBrush(brush)
    filled.FillRect()
    hatch = kd.PBrush()
    hatch.CreateHatchBrush(kd.KD_HATCH_CROSS, [200, 60, 20], "#C83C14")
    hatched.SelectBrush(hatch)
    hatched.FillRect()
    pen = kd.PPen()
    pen.CreatePen(3, kd.KD_PEN_SQUARE, "#c83c14")
    stamped.SelectPen(pen)
    stamped.DrawPixel(1, 1)
    values = {dc.GetPixel(1, 1) for dc in (cleared, filled, hatched, stamped)}
    assert len(values) == 1
    if type in (kd.KD_TYPE_RGB24, kd.KD_TYPE_RGB32, kd.KD_TYPE_RGB48):
        assert shown(cleared) == COLOUR
    elif type == kd.KD_TYPE_RGB555:
        assert shown(cleared) == tuple(widened(c, 5) for c in COLOUR)
    elif type == kd.KD_TYPE_RGB565:
        assert shown(cleared) == (widened(200, 5), widened(60, 6), widened(20, 5))
    else:  # the nearest palette entry
        entries = cleared.GetPaletteEntries()[:, 2::-1].astype(int)
        nearest = min(entries.tolist(), key=lambda e: sum((a - b) ** 2 for a, b in zip(e, COLOUR)))
        assert shown(cleared) == tuple(nearest)


def test_the_forms_of_a_colour_are_one_colour():
    dc = context()
    for colour in ("#c83c14", "#C83C14", (200, 60, 20), [200, 60, 20], np.array([200, 60, 20])):
        dc.SetPixel(0, 0, colour)
        assert dc.GetPixel(0, 0) == 0xC83C14
    dc.SetPixel(0, 0, "#fa0")
    assert dc.GetPixel(0, 0) == 0xFFAA00


def test_a_plain_int_keeps_its_cpp_meaning():
    dc = context()
    dc.Clear(kd.RGB(255, 0, 0))  # a pixel value: blue in the low byte
    assert shown(dc) == (0, 0, 255)
    brush = kd.PBrush()
    brush.CreateSolidBrush(kd.RGB(255, 0, 0))  # a colour where the brush takes one
    dc.SelectBrush(brush)
    dc.FillRect()
    assert shown(dc) == (255, 0, 0)


def test_an_object_takes_the_values_of_each_context_that_selects_it():
    brush = kd.PBrush()
    brush.CreateSolidBrush("#808080")
    for type, value in ((kd.KD_TYPE_GRAY8, 128), (kd.KD_TYPE_RGB24, 0x808080)):
        dc = context(type)
        dc.SelectBrush(brush)
        dc.FillRect()
        assert dc.GetPixel(2, 2) == value
        dc.SelectBrush(None)
    dc = context(kd.KD_TYPE_GRAY8)
    pen = kd.PPen()
    pen.CreatePen(3, kd.KD_PEN_SQUARE, 0)
    dc.SelectPen(pen)
    dc.ChangePenColor("#fff")  # converted for the context the pen draws into
    dc.DrawPixel(2, 2)
    assert dc.GetPixel(2, 2) == 255


@pytest.mark.parametrize("type", [kd.KD_TYPE_RGB24, kd.KD_TYPE_RGB32, kd.KD_TYPE_RGB48])
def test_rgb_order_is_a_view_of_the_stored_pixels_and_rgba_a_copy(type):
    dc = context(type, 5, 3)
    dc.SetPixel(2, 1, "#102030")
    rgb = dc.array(order="rgb")
    assert np.shares_memory(rgb, dc.array()) and rgb.shape == (3, 5, 3)
    top = np.iinfo(rgb.dtype).max
    scale = 257 if type == kd.KD_TYPE_RGB48 else 1
    assert rgb[1, 2].tolist() == [0x10 * scale, 0x20 * scale, 0x30 * scale]
    rgba = dc.array(order="rgba")
    assert not np.shares_memory(rgba, dc.array())
    assert rgba[1, 2].tolist() == rgb[1, 2].tolist() + [top]
    assert np.array_equal(np.asarray(dc), dc.array())


def test_rgb_order_of_the_other_types_is_the_librarys_conversion():
    dc = context(kd.KD_TYPE_PAL8, 4, 2)
    dc.Clear("#ff0000")
    line = np.asarray(dc.Get24bitHorLine(0, 3, 1)).reshape(4, 3)[:, ::-1]
    assert np.array_equal(dc.array("rgb")[1], line)
    with pytest.raises(kd.ArgumentError):
        dc.array("bgr")
