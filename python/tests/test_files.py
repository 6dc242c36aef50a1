"""Image files and Pillow."""
import numpy as np
import pytest

import keldraw as kd
from conftest import ALL_TYPES, noisy_image, pixels

PIL = pytest.importorskip("PIL.Image")


@pytest.mark.parametrize("type", ALL_TYPES)
def test_bmp_files_keep_the_pixels(tmp_path, type):
    image = noisy_image(type, 7, 5)
    path = tmp_path / "image.bmp"
    image.save(path)
    back = kd.open(path)
    if type == kd.KD_TYPE_RGB48:  # written as 24 bits, the high byte of each channel
        high = [[sum(((v >> (16 * c + 8)) & 255) << (8 * c) for c in range(3)) for v in row]
                for row in pixels(image)]
        assert back.GetImageType() == kd.KD_TYPE_RGB24 and pixels(back) == high
    else:
        assert back.GetImageType() == type and pixels(back) == pixels(image)


@pytest.mark.parametrize("type", [kd.KD_TYPE_RGB24, kd.KD_TYPE_GRAY8])
def test_png_files_keep_the_pixels(tmp_path, type):
    image = noisy_image(type, 9, 6)
    path = tmp_path / "image.PNG"
    image.save(path)
    assert path.read_bytes()[:4] == b"\x89PNG"
    assert pixels(kd.open(path)) == pixels(image)


def test_a_file_that_is_no_image_raises(tmp_path):
    path = tmp_path / "junk.bmp"
    path.write_bytes(b"BM" + bytes(100))
    with pytest.raises(ValueError):
        kd.open(path)


@pytest.mark.parametrize("type", ALL_TYPES)
def test_to_pillow_shows_the_colours_of_every_pixel(type):
    image = noisy_image(type, 6, 4)
    picture = image.to_pillow()
    assert picture.size == (6, 4)
    rgb = np.asarray(picture.convert("RGB"))
    for y in range(4):
        line = image.Get24bitHorLine(0, 5, y)  # the library's own blue, green, red
        assert np.array_equal(rgb[y], np.asarray(line).reshape(6, 3)[:, ::-1]), y
