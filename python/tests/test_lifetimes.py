"""Object lifetimes held by Python references: nothing dangles whatever is deleted first.
Run under the address sanitizer too, where a dangling pointer is a failure."""
import gc

import pytest

import keldraw as kd
from conftest import context


def make_pen(colour=kd.RGB(0, 0, 0), size=3):
    pen = kd.PPen()
    assert pen.CreatePen(size, kd.KD_PEN_SQUARE, colour, 0)
    return pen


def test_a_selected_object_lives_while_selected():
    dc = context()
    dc.SelectPen(make_pen(kd.RGB(255, 255, 255)))
    brush = kd.PBrush()
    brush.CreateSolidBrush(kd.RGB(10, 20, 30))
    dc.SelectBrush(brush)
    del brush
    gc.collect()
    assert dc.DrawLine(1, 1, 10, 1)
    assert dc.FillRect((0, 5, 4, 8))
    assert dc.GetPixel(5, 1) == 0xFFFFFF and dc.GetPixel(1, 6) == 0x0A141E  # blue first
    assert dc.GetPen().GetSelectCount() == 1


def test_a_context_destroyed_first_unselects_its_objects():
    pen, texture, shield = make_pen(), kd.PTexture(), kd.PShield()
    grey = kd.PKel()
    grey.CreateImage(kd.KD_TYPE_GRAY8, 4, 4, 0, None, 200)
    texture.CreateTexture(grey)
    shield.AddCondition(kd.tagShieldCondition(kd.KD_SHIELD_COLOR, 0))
    first, second = context(), context()
    for dc in (first, second):
        dc.SelectPen(pen)
        dc.SelectTexture(texture)
        dc.SelectShield(shield)
    del dc
    del second  # the pen's owner: its lines now go to the first context
    gc.collect()
    assert pen.GetSelectCount() == 1 and pen.GetOwnerImage() is first
    assert pen.DrawLine(0, 0, 5, 5)
    del first
    gc.collect()
    assert pen.GetSelectCount() == 0 and pen.GetOwnerImage() is None
    with pytest.raises(kd.Error, match="DrawLine: the pen is selected into no context"):
        pen.DrawLine(0, 0, 5, 5)
    assert shield.GetProtectImage() is None


def test_deleting_a_selected_object_unselects_it_everywhere():
    pen = make_pen()
    dcs = [context(), context()]
    for dc in dcs:
        dc.SelectPen(pen)
    assert pen.DeleteObject()
    assert [dc.GetPen() for dc in dcs] == [None, None]
    with pytest.raises(kd.Error, match="DrawLine: no pen is selected"):
        dcs[0].DrawLine(0, 0, 4, 4)


def test_selection_returns_the_previous_object_and_refuses_other_depths():
    pen_a, pen_b = make_pen(), make_pen()
    dc = context()
    assert dc.SelectPen(pen_a) is None
    assert dc.SelectPen(pen_b) is pen_a
    assert dc.GetPen() is pen_b and pen_a.GetSelectCount() == 0
    grey = context(kd.KD_TYPE_GRAY8)
    assert grey.SelectPen(pen_b) is None  # bound to 24 bits by dc: refused
    assert grey.GetPen() is None
    assert dc.UnSelect(pen_b) is pen_b and dc.GetPen() is None
    assert dc.IsSelect(None) and not dc.IsSelect(pen_b)


def test_masks_are_held_and_dropped_when_their_image_is_made_anew():
    dc, mask = context(), kd.PKelDraw()
    mask.CreateImage(kd.KD_TYPE_MONO, 16, 12)
    wrong = kd.PKel()
    wrong.CreateImage(kd.KD_TYPE_MONO, 3, 3)
    assert dc.SelectMask(wrong) is None and dc.GetMask() is None  # size refused
    dc.SelectMask(mask)
    assert dc.GetMask() is mask
    assert mask.CreateImage(kd.KD_TYPE_MONO, 5, 5)  # no longer fits: unselected everywhere
    assert dc.GetMask() is None
    assert dc.SelectMask(dc) is None and dc.GetMask() is dc  # its own mask: no cycle
    assert dc.SelectMask(None) is dc


def test_making_a_context_anew_unselects_what_it_holds():
    dc, pen = context(kd.KD_TYPE_RGB24, 8, 8), make_pen()
    dc.SelectPen(pen)
    assert dc.CreateImage(kd.KD_TYPE_RGB24, 200, 200)  # the pen's buffers fit 8 pixels
    assert dc.GetPen() is None and pen.GetSelectCount() == 0
    dc.SelectPen(pen)
    assert dc.DrawLine(0, 100, 199, 100)
    dc.SelectPen(None)
    assert dc.CopyImage(context(kd.KD_TYPE_GRAY8, 4, 4))
    assert dc.SelectPen(pen) is None and dc.GetPen() is pen  # re-bound to 8 bits


@pytest.mark.parametrize("owned", ["pattern", "texture", "pen"])
def test_objects_keep_copies_of_the_images_they_are_given(owned):
    image = kd.PKel()
    image.CreateImage(kd.KD_TYPE_RGB24, 4, 4, 0, None, 0x00FF00)
    if owned == "pattern":
        obj = kd.PBrush()
        obj.CreatePatternBrush(image)
        held = obj.GetPattern
    elif owned == "texture":
        obj = kd.PTexture()
        obj.CreateTexture(image)
        held = obj.GetKelTexture
    else:
        obj = kd.PPen()
        obj.CreatePen(image, None)
        held = obj.GetColorImage
    image.CreateImage(kd.KD_TYPE_GRAY8, 2, 2)
    del image
    gc.collect()
    copy = held()
    assert copy.GetImageWidth() == 4 and copy.GetPixel(1, 1) == 0x00FF00
    copy.DestroyImage()  # the object's own image is untouched
    assert held().GetImageWidth() == 4


MISUSE = [
    (TypeError, lambda dc: dc.SelectPen(kd.PBrush())),
    (TypeError, lambda dc: dc.SelectBrush("red")),
    (TypeError, lambda dc: dc.FillRect((1, 2, 3))),
    (TypeError, lambda dc: dc.FillRect((1.5, 2, 3, 4))),
    (TypeError, lambda dc: dc.FillPolygon("abc")),
    (TypeError, lambda dc: dc.BitBlt(0, 0, 4, 4, None, 0, 0)),
    (TypeError, lambda dc: dc.CopyImage(None)),
    (TypeError, lambda dc: dc.FillRect((0, 0, 4, 4), progress=5)),
    (ValueError, lambda dc: dc.FillRect((0, 0, 2 ** 31, 4))),
    (ValueError, lambda dc: dc.FillPolygon([[0, 0], [2 ** 40, 1], [3, 3]])),
    (ValueError, lambda dc: dc.DrawPolyLine(__import__("numpy").zeros((3, 3), int))),
    (ValueError, lambda dc: dc.GetUnMaskHorLine(0, 9, 0, bytes(5))),
    (kd.Error, lambda dc: kd.PKel().array()),
]


@pytest.mark.parametrize("error, call", MISUSE)
def test_misuse_raises_instead_of_crashing(error, call):
    with pytest.raises(error):
        call(context())
