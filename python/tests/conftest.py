import numpy as np
import pytest

import keldraw as kd

ALL_TYPES = [kd.KD_TYPE_MONO, kd.KD_TYPE_RGB24, kd.KD_TYPE_PAL4, kd.KD_TYPE_PAL8,
             kd.KD_TYPE_GRAY4, kd.KD_TYPE_GRAY8, kd.KD_TYPE_RGB555, kd.KD_TYPE_RGB565,
             kd.KD_TYPE_RGB32, kd.KD_TYPE_RGB48]


def context(type=kd.KD_TYPE_RGB24, width=16, height=12, flags=0):
    dc = kd.PKelDraw()
    assert dc.CreateImage(type, width, height, flags)
    return dc


def noisy_image(type, width, height, flags=0, seed=1):
    """An image whose every pixel holds a different random value of its type."""
    image = kd.PKel()
    assert image.CreateImage(type, width, height, flags)
    rng = np.random.default_rng(seed)
    mask = (1 << image.GetBitCount()) - 1
    for y in range(height):
        for x in range(width):
            image.SetPixel(x, y, int(rng.integers(0, 1 << 62)) & mask)
    return image


def pixels(image):
    return [[image.GetPixel(x, y) for x in range(image.GetImageWidth())]
            for y in range(image.GetImageHeight())]


@pytest.fixture
def solid_brush():
    brush = kd.PBrush()
    assert brush.CreateSolidBrush(kd.RGB(200, 40, 10))
    return brush
