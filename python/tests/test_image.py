"""PKel's own operations through the bindings: shapes, transfer, palettes, changed area."""
import numpy as np
import pytest

import keldraw as kd
from conftest import noisy_image, pixels

SHAPES = {
    "FillRect": (lambda im: im.FillRect((3, 2, 9, 7), 5), (3, 2, 9, 7)),
    "FillCircle": (lambda im: im.FillCircle((2, 1, 12, 11), 5), (2, 1, 12, 11)),
    "FillEllipse": (lambda im: im.FillEllipse((8, 6), 10, 4, 0.0, 5), (3, 4, 13, 8)),
    "Clear": (lambda im: im.Clear(5), (0, 0, 16, 12)),
}


@pytest.mark.parametrize("name", sorted(SHAPES))
def test_shapes_paint_their_value_inside_their_box_and_report_it_changed(name):
    draw, (left, top, right, bottom) = SHAPES[name]
    image = kd.PKel()
    image.CreateImage(kd.KD_TYPE_GRAY8, 16, 12)
    image.Validate()
    assert draw(image)
    painted = np.argwhere(image.array()[:, :, 0] == 5)
    assert len(painted) > 0 and set(image.array().reshape(-1)) <= {0, 5}
    (y0, x0), (y1, x1) = painted.min(axis=0), painted.max(axis=0)
    assert left <= x0 and x1 < right and top <= y0 and y1 < bottom
    changed = image.GetInvalidateRect()
    assert changed[0] <= x0 and changed[1] <= y0 and x1 < changed[2] and y1 < changed[3]


def test_copy_rect_moves_the_rectangle_to_the_point():
    source = noisy_image(kd.KD_TYPE_RGB24, 8, 8)
    target = kd.PKel()
    target.CreateImage(kd.KD_TYPE_RGB24, 8, 8)
    assert target.CopyRect(source, (4, 1), (0, 0, 3, 2))
    got = pixels(target)
    want = pixels(source)
    assert [got[1 + y][4:7] for y in range(2)] == [want[y][0:3] for y in range(2)]
    assert sum(v != 0 for row in got for v in row) == 6


def test_convert_and_rescale_take_their_defaults():
    colour = noisy_image(kd.KD_TYPE_RGB24, 6, 4)
    grey = kd.PKel()
    grey.CreateImage(kd.KD_TYPE_GRAY8, 6, 4)
    assert grey.ConvertImage(colour)
    for y in range(4):
        assert np.array_equal(grey.array()[y, :, 0], colour.GetGrayHorLine(0, 5, y))
    half = kd.PKel()
    half.CreateImage(kd.KD_TYPE_GRAY8, 3, 2)
    assert half.RescaleImage(grey)
    block = grey.array()[0:2, 0:2, 0].astype(int)
    assert abs(int(half.GetPixel(0, 0)) - block.mean()) <= 1


def test_palettes_go_in_and_out_as_blue_green_red_reserved_rows():
    palette = [(0, 0, 255), (0, 255, 0), (255, 0, 0)]
    image = kd.PKel()
    assert image.CreateImage(kd.KD_TYPE_PAL8, 4, 4, 0, palette, 2)
    entries = image.GetPaletteEntries()
    assert image.GetPaletteSize() == 3 and entries.shape == (3, 4)
    assert entries[:, :3].tolist() == [list(p) for p in palette]
    assert image.GetPixel(1, 1) == 2
    assert image.Get24bitHorLine(0, 0, 0).tolist() == [255, 0, 0]  # entry 2: blue byte 255
    with pytest.raises(ValueError):
        image.SetPaletteEntries([(300, 0, 0)])
