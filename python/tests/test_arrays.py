"""numpy views of the pixels, arrays in, packed rows, pickling."""
import pickle

import numpy as np
import pytest

import keldraw as kd
from conftest import ALL_TYPES, noisy_image, pixels

# type: (shape of a 5 x 3 image's view, dtype)
VIEW_SHAPES = {
    kd.KD_TYPE_MONO: ((3, 1), np.uint8),
    kd.KD_TYPE_RGB24: ((3, 5, 3), np.uint8),
    kd.KD_TYPE_PAL4: ((3, 3), np.uint8),
    kd.KD_TYPE_PAL8: ((3, 5, 1), np.uint8),
    kd.KD_TYPE_GRAY4: ((3, 3), np.uint8),
    kd.KD_TYPE_GRAY8: ((3, 5, 1), np.uint8),
    kd.KD_TYPE_RGB555: ((3, 10), np.uint8),
    kd.KD_TYPE_RGB565: ((3, 10), np.uint8),
    kd.KD_TYPE_RGB32: ((3, 5, 4), np.uint8),
    kd.KD_TYPE_RGB48: ((3, 5, 3), np.uint16),
}


def pixel_of_view(view, type, x, y):
    """The pixel value at (x, y) read from a view as the library defines pixel values
    (bit 15 of a 5-5-5 pixel is left out: it belongs to no channel)."""
    if type in (kd.KD_TYPE_MONO, kd.KD_TYPE_PAL4, kd.KD_TYPE_GRAY4, kd.KD_TYPE_RGB555,
                kd.KD_TYPE_RGB565):
        values = kd.unpack(view, type, view.shape[1] * 8)
        if values.ndim == 3:
            red_shift = 10 if type == kd.KD_TYPE_RGB555 else 11
            b, g, r = (int(c) for c in values[y, x])
            return b | (g << 5) | (r << red_shift)
        return int(values[y, x])
    value = 0
    bits = 16 if view.dtype == np.uint16 else 8
    for i, channel in enumerate(view[y, x]):
        value |= int(channel) << (bits * i)
    return value


def expected_pixel(image, x, y):
    value = image.GetPixel(x, y)
    return value & 0x7FFF if image.GetImageType() == kd.KD_TYPE_RGB555 else value


@pytest.mark.parametrize("type", ALL_TYPES)
@pytest.mark.parametrize("flags", [0, kd.KD_CREATE_TOPDOWN])
def test_view_shows_every_pixel_top_row_first(type, flags):
    image = noisy_image(type, 5, 3, flags)
    view = image.array()
    shape, dtype = VIEW_SHAPES[type]
    assert view.shape == shape and view.dtype == dtype
    assert (view.strides[0] < 0) == (flags == 0)
    for y in range(3):
        for x in range(5):
            assert pixel_of_view(view, type, x, y) == expected_pixel(image, x, y), (x, y)


def test_writes_through_the_view_reach_the_image():
    image = kd.PKel()
    image.CreateImage(kd.KD_TYPE_RGB24, 4, 3)
    view = image.array()
    view[2, 1] = (1, 2, 3)  # blue, green, red
    assert image.GetPixel(1, 2) == 0x030201
    image.SetPixel(3, 0, 0xAABBCC)
    assert tuple(view[0, 3]) == (0xCC, 0xBB, 0xAA)


@pytest.mark.parametrize("type", ALL_TYPES)
def test_from_array_copies_the_pixels_of_a_view(type):
    source = noisy_image(type, 7, 4)
    copy = kd.PKel.from_array(source.array(), type, width=7)
    assert (copy.GetImageWidth(), copy.GetImageHeight()) == (7, 4)
    assert pixels(copy) == pixels(source)


@pytest.mark.parametrize("type", [kd.KD_TYPE_MONO, kd.KD_TYPE_PAL4, kd.KD_TYPE_GRAY4,
                                  kd.KD_TYPE_RGB555, kd.KD_TYPE_RGB565])
def test_unpack_and_pack_are_inverse_and_match_get_pixel(type):
    image = noisy_image(type, 9, 3)
    packed = image.array()
    values = kd.unpack(packed, type, 9)
    assert values.shape[:2] == (3, 9)
    for y in range(3):
        for x in range(9):
            assert pixel_of_view(packed, type, x, y) == expected_pixel(image, x, y)
    repacked = kd.pack(values, type)
    assert np.array_equal(kd.unpack(repacked, type, 9), values)


@pytest.mark.parametrize("type", ALL_TYPES)
def test_images_and_contexts_pickle(type):
    image = noisy_image(type, 6, 5, kd.KD_CREATE_TOPDOWN)
    image.SetRepeat(2, 3)
    back = pickle.loads(pickle.dumps(image))
    assert pixels(back) == pixels(image)
    assert back.IsBottomUp() == image.IsBottomUp()
    assert (back.IsEnableRepeat(), back.GetXRepeat(), back.GetYRepeat()) == (True, 2, 3)
    if image.GetPaletteEntries() is not None:
        assert np.array_equal(back.GetPaletteEntries(), image.GetPaletteEntries())
    dc = kd.PKelDraw()
    dc.CopyImage(image)
    dc_back = pickle.loads(pickle.dumps(dc))
    assert isinstance(dc_back, kd.PKelDraw) and pixels(dc_back) == pixels(image)


def test_a_view_keeps_its_image_alive():
    image = noisy_image(kd.KD_TYPE_RGB32, 4, 4)
    expected = image.array().copy()
    view = image.array()
    del image
    assert np.array_equal(view, expected)
    view[...] = 7  # still the image's memory, still writable


@pytest.mark.parametrize("replace", [
    lambda im: im.CreateImage(kd.KD_TYPE_RGB24, 64, 64),
    lambda im: im.DestroyImage(),
    lambda im: im.CopyImage(noisy_image(kd.KD_TYPE_GRAY8, 3, 3)),
    lambda im: im.OpenDIBImageFromMemory(noisy_image(kd.KD_TYPE_GRAY8, 3, 3).SaveDIBImageToMemory()),
])
def test_replacing_the_pixels_is_refused_while_a_view_exists(replace):
    image = noisy_image(kd.KD_TYPE_RGB24, 4, 4)
    view = image.array()
    row = image.GetRowBits(1)
    with pytest.raises(BufferError):
        replace(image)
    assert image.GetImageWidth() == 4
    del view
    with pytest.raises(BufferError):
        replace(image)
    del row
    replace(image)
    assert image._views == 0


def test_row_functions_check_their_buffers():
    image = noisy_image(kd.KD_TYPE_RGB24, 8, 2)
    line = image.GetHorLine(2, 5, 1)
    assert len(line) == 12 and bytes(line[:3]) == image.GetPixel(2, 1).to_bytes(3, "little")
    with pytest.raises(ValueError):
        image.PutHorLine(0, 5, 0, bytes(17))
    with pytest.raises(TypeError):
        image.CombineMaskLine(0, 3, 0, bytes(4))  # read-only
    coverage = bytearray(4)
    assert image.FilterHorLine(0, 3, 0, coverage)
    assert image.PutHorLine(0, 3, 0, bytes(range(12)))
    assert bytes(image.GetHorLine(0, 3, 0)) == bytes(range(12))
