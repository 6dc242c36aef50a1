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


@pytest.mark.parametrize("type", [kd.KD_TYPE_RGB24, kd.KD_TYPE_GRAY8, kd.KD_TYPE_PAL8,
                                  kd.KD_TYPE_MONO, kd.KD_TYPE_RGB48])
def test_png_files_keep_the_pixels(tmp_path, type):
    if not kd.KdHaveImageFormat(kd.KD_FILE_PNG):
        pytest.skip("built without PNG")
    image = noisy_image(type, 9, 6)
    path = tmp_path / "image.PNG"
    image.save(path)
    assert path.read_bytes()[:4] == b"\x89PNG"
    back = kd.open(path)
    assert back.GetImageType() == type and pixels(back) == pixels(image)


def test_jpeg_files_keep_the_picture_closely():
    if not kd.KdHaveImageFormat(kd.KD_FILE_JPEG):
        pytest.skip("built without JPEG")
    image = kd.PKel()
    image.CreateImage(kd.KD_TYPE_RGB24, 32, 16)
    view = image.array()
    view[...] = np.linspace(0, 255, 32, dtype=np.uint8)[None, :, None]  # a smooth ramp
    data = image.tobytes("JPEG", quality=95)
    assert kd.KdImageFormatOfData(data) == kd.KD_FILE_JPEG
    back = kd.PKel()
    assert kd.KdOpenImageFromMemory(back, data)
    assert np.abs(back.array().astype(int) - view.astype(int)).max() <= 8


def test_png_compression_levels_keep_the_pixels(tmp_path):
    if not kd.KdHaveImageFormat(kd.KD_FILE_PNG):
        pytest.skip("built without PNG")
    image = noisy_image(kd.KD_TYPE_RGB24, 40, 24)
    image.array()[12:] = np.arange(40, dtype=np.uint8)[None, :, None]  # a ramp below the noise
    sizes = {}
    for level in (0, kd.KD_PNG_FAST_COMPRESSION, kd.KD_PNG_DEFAULT_COMPRESSION, 9):
        image.save(tmp_path / "p.png", compression=level)
        back = kd.open(tmp_path / "p.png")
        assert pixels(back) == pixels(image)
        sizes[level] = len(image.tobytes("PNG", compression=level))
    assert sizes[0] > sizes[kd.KD_PNG_FAST_COMPRESSION]
    assert kd.KdWriteOptions(pngCompression=1).pngCompression == 1
    with pytest.raises(kd.Error, match="compression level must be 0..9"):
        image.tobytes("PNG", compression=10)


def test_a_file_that_is_no_image_raises(tmp_path):
    path = tmp_path / "junk.bmp"
    path.write_bytes(b"BM" + bytes(100))
    with pytest.raises(kd.Error, match="declares an empty image"):
        kd.open(path)
    with pytest.raises(kd.ArgumentError):
        noisy_image(kd.KD_TYPE_RGB24, 2, 2).save(tmp_path / "picture.xyz")


@pytest.mark.parametrize("type", ALL_TYPES)
def test_to_pillow_shows_the_colours_of_every_pixel(type):
    image = noisy_image(type, 6, 4)
    picture = image.to_pillow()
    assert picture.size == (6, 4)
    rgb = np.asarray(picture.convert("RGB"))
    for y in range(4):
        line = image.Get24bitHorLine(0, 5, y)  # the library's own blue, green, red
        assert np.array_equal(rgb[y], np.asarray(line).reshape(6, 3)[:, ::-1]), y
