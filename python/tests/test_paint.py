"""Type 10 and paints from Python: premultiplied arrays and Pillow's straight RGBA, colours
with alpha, gradients and compositing, and what they refuse."""
import numpy as np
import pytest

import keldraw as kd
from conftest import context

PIL = pytest.importorskip("PIL.Image")


def straight_rgba(height=3, width=5):
    rng = np.random.default_rng(7)
    return rng.integers(0, 256, (height, width, 4), dtype=np.uint8)


def test_type_ten_arrays_are_premultiplied_and_pillow_is_straight():
    rgba = straight_rgba()
    image = kd.PKel.from_array(rgba, kd.KD_TYPE_RGBA32, order="rgba")
    stored = image.array()
    assert stored.shape == (3, 5, 4) and stored.base is not None  # a view, blue first
    alpha = rgba[..., 3].astype(int)
    expect = (rgba[..., 2::-1].astype(int) * alpha[..., None] * 2 + 255) // 510
    assert (stored[..., :3] == expect).all() and (stored[..., 3] == alpha).all()
    # Back to straight colour: what premultiplication kept, exactly where alpha is 255.
    picture = image.to_pillow()
    assert picture.mode == "RGBA"
    back = np.asarray(picture)
    assert (back == image.array("rgba")).all()
    opaque = alpha == 255
    assert (back[opaque] == rgba[opaque]).all()
    assert (back[alpha == 0] == 0).all()
    # Every premultiplied pixel survives the way through Pillow and back.
    again = kd.PKel.from_array(back, kd.KD_TYPE_RGBA32, order="rgba")
    assert (again.array() == stored).all()
    # The colour channels red first are the premultiplied colour: the pixels over black.
    assert (image.array("rgb") == stored[..., 2::-1]).all()


def test_open_keeps_alpha_unless_told_otherwise(tmp_path):
    rgba = straight_rgba()
    rgba[0, 0] = (10, 20, 30, 0)
    PIL.fromarray(rgba, "RGBA").save(tmp_path / "a.png")
    kept = kd.open(tmp_path / "a.png")
    assert kept.GetImageType() == kd.KD_TYPE_RGBA32
    # Premultiplied on opening; saved and reopened, the same stored bytes.
    expect = kd.PKel.from_array(rgba, kd.KD_TYPE_RGBA32, order="rgba").array()
    assert (kept.array() == expect).all()
    kept.save(tmp_path / "b.png")
    assert (kd.open(tmp_path / "b.png").array() == expect).all()
    dropped = kd.open(tmp_path / "a.png", alpha=kd.KD_ALPHA_DROP)
    assert dropped.GetImageType() != kd.KD_TYPE_RGBA32
    assert (dropped.array("rgb") == rgba[..., :3]).all()


def test_colours_with_alpha_paint_at_their_strength():
    assert kd.KdRGBA(255, 0, 0, 128) == kd.KdRGBA(255, 0, 0, 128)
    assert kd.KdAlphaOfColour(kd.KdRGBA(1, 2, 3, 77)) == 77 and kd.KdAlphaOfColour(-1) == 255
    for colour in ("#ff000080", (255, 0, 0, 128), kd.KdRGBA(255, 0, 0, 128)):
        dc = context(kd.KD_TYPE_RGBA32, 4, 4)
        if not isinstance(colour, int):  # an int is a raw pixel value there
            dc.SetPixel(0, 0, colour)  # premultiplied as type 10's pixel value
            assert dc.GetPixel(0, 0) == 0x80800000
        brush = kd.PBrush()
        brush.CreateSolidBrush(colour)
        dc.SelectBrush(brush)
        dc.FillRect((1, 1, 2, 2))
        assert dc.GetPixel(1, 1) == 0x80800000
    # On an opaque image: half of the colour over what was there.
    dc = context(kd.KD_TYPE_RGB24, 4, 4)
    dc.Clear("#0000ff")
    pen = kd.PPen()
    pen.CreatePen(1, kd.KD_PEN_SQUARE, "#ff000080")
    dc.SelectPen(pen)
    dc.DrawPixel(2, 2)
    assert dc.GetPixel(2, 2) == 0x80007F


def test_gradients_and_composites_paint_as_the_library_does():
    dc = context(kd.KD_TYPE_RGBA32, 8, 2)
    gradient = kd.PGradient()
    gradient.CreateLinear(0, 0, 8, 0)
    gradient.AddStop(0, "#000000")
    gradient.AddStop(1, (255, 0, 0, 255))
    kd.KdFillRectGradient(dc, gradient)
    assert dc.GetPixel(3, 0) == 0xFF700000  # t = 3.5 / 8 of the way to red
    gradient.SetMatrix(0.5, 0, 0, 1, 0, 0)
    assert gradient.GetMatrix() == (0.5, 0, 0, 1, 0, 0)
    gradient.SetExtend(kd.KD_EXTEND_REFLECT)
    kd.KdFillRectGradient(dc, gradient, rect=(0, 1, 8, 2), opacity=128)
    layer = context(kd.KD_TYPE_RGB24, 2, 2)
    layer.Clear("#808080")
    kd.KdComposite(dc, 6, 0, layer, op=kd.KD_OP_MULTIPLY)
    assert dc.GetPixel(6, 0) >> 24 == 0xFF
    kd.KdComposite(dc, 0, 0, dc, sourceRect=(4, 0, 8, 2), op=kd.KD_OP_DIFFERENCE, opacity=64)


@pytest.mark.skipif(not hasattr(kd, "PFont"), reason="built without text")
def test_text_takes_an_opacity_and_a_gradient():
    font = kd.PFont()
    assert font.CreateDefault(16)
    gradient = kd.PGradient()
    gradient.CreateLinear(0, 0, 40, 0)
    gradient.AddStop(0, "#ff0000")
    gradient.AddStop(1, "#0000ff")
    painted = context(kd.KD_TYPE_RGBA32, 40, 20)
    assert kd.KdDrawText(painted, 2, 2, "Kel", font, paint=gradient)  # no brush needed
    filled = context(kd.KD_TYPE_RGBA32, 40, 20)
    kd.KdFillRectGradient(filled, gradient)
    # Where the ink is whole, the gradient's own colours.
    stored, fill = painted.array(), filled.array()
    whole = stored[..., 3] == 255
    assert whole.any() and (stored[whole] == fill[whole]).all()
    half = context(kd.KD_TYPE_RGBA32, 40, 20)
    kd.KdDrawText(half, 2, 2, "Kel", font, opacity=128, paint=gradient)
    assert half.array()[..., 3].max() == 128
    with pytest.raises(kd.ArgumentError, match="opacity"):
        kd.KdDrawText(half, 2, 2, "Kel", font, opacity=256, paint=gradient)
    with pytest.raises(kd.ArgumentError, match="no stops"):
        kd.KdDrawText(half, 2, 2, "Kel", font, paint=kd.PGradient())


def test_paths_take_a_gradient():
    gradient = kd.PGradient()
    gradient.CreateLinear(0, 0, 20, 0)
    gradient.AddStop(0, "#ff0000")
    gradient.AddStop(1, "#0000ff")
    square = kd.PPath()
    square.AddRect(2, 2, 18, 10)
    painted = context(kd.KD_TYPE_RGBA32, 20, 12)
    assert kd.KdFillPath(painted, square, paint=gradient)  # no brush needed
    kd.KdStrokePath(painted, square, kd.KdStroke(width=2), paint=gradient)
    filled = context(kd.KD_TYPE_RGBA32, 20, 12)
    kd.KdFillRectGradient(filled, gradient, rect=(1, 1, 19, 11))
    assert (painted.array() == filled.array()).all()  # whole pixels: the fill's colours
    with pytest.raises(kd.ArgumentError, match="no stops"):
        kd.KdFillPath(painted, square, paint=kd.PGradient())


def test_bad_paint_arguments_raise():
    dc = context(kd.KD_TYPE_RGBA32, 4, 4)
    gradient = kd.PGradient()
    with pytest.raises(kd.ArgumentError, match="no stops"):
        kd.KdFillRectGradient(dc, gradient)
    gradient.AddStop(0.5, "#123456")
    with pytest.raises(kd.ArgumentError, match="opacity"):
        kd.KdFillRectGradient(dc, gradient, opacity=300)
    with pytest.raises(kd.ArgumentError):
        gradient.CreateRadial(0, 0, -1, 1, 1, 1)
    with pytest.raises(kd.ArgumentError):
        gradient.CreateLinear(0, float("nan"), 1, 1)
    with pytest.raises(kd.ArgumentError):
        gradient.AddStop(float("nan"), "#000000")
    with pytest.raises(kd.ArgumentError):
        gradient.SetExtend(7)
    with pytest.raises(kd.ArgumentError, match="KD_OP_"):
        kd.KdComposite(dc, 0, 0, dc, op=kd.KD_OP_COUNT)
    with pytest.raises(kd.Error):
        kd.KdComposite(dc, 0, 0, kd.PKel())
    with pytest.raises(kd.ArgumentError):
        kd.PKel.from_array(straight_rgba(), kd.KD_TYPE_RGB32, order="rgba")
    with pytest.raises(kd.ArgumentError):
        dc.SetPixel(0, 0, "#ff00ff0")
