"""Calls that cannot be carried out raise keldraw.Error, or keldraw.ArgumentError where the
arguments are at fault, with the cause in words; clipped-away calls and stops the caller's
progress asked for still return False."""
import os
import subprocess
import sys

import pytest

import keldraw as kd
from conftest import context

TEXT = hasattr(kd, "PFont")


def font():
    face = kd.PFont()
    face.CreateDefault(12)
    return face


NEEDS_BRUSH = {
    "FillRect": lambda dc: dc.FillRect((0, 0, 4, 4)),
    "FillEllipse": lambda dc: dc.FillEllipse(),
    "FillTriangle": lambda dc: dc.FillTriangle((0, 0), (5, 0), (0, 5)),
    "FillPolygon": lambda dc: dc.FillPolygon([(0, 0), (5, 0), (0, 5)]),
    "FillBrushHorLine": lambda dc: dc.FillBrushHorLine(0, 5, 1),
    "FloodFill": lambda dc: dc.FloodFill((1, 1), 0),
}
if TEXT:
    NEEDS_BRUSH["KdDrawText"] = lambda dc: kd.KdDrawText(dc, 0, 0, "x", font())

NEEDS_PEN = {
    "DrawLine": lambda dc: dc.DrawLine(0, 0, 5, 5),
    "DrawPixel": lambda dc: dc.DrawPixel(1, 1),
    "MoveTo": lambda dc: dc.MoveTo((1, 1)),
    "LineTo": lambda dc: dc.LineTo((3, 3)),
    "DrawPolyLine": lambda dc: dc.DrawPolyLine([(0, 0), (4, 4)]),
    "FrameRect": lambda dc: dc.FrameRect((0, 0, 8, 8)),
    "FrameEllipse": lambda dc: dc.FrameEllipse(),
    "SetLineStyle": lambda dc: dc.SetLineStyle(kd.KD_LINE_DASH),
    "ChangePenColor": lambda dc: dc.ChangePenColor("#fff"),
    "SetFeather": lambda dc: dc.SetFeather(10),
}


@pytest.mark.parametrize("call", sorted(NEEDS_BRUSH))
def test_a_fill_without_a_brush_raises(call):
    dc = context()
    with pytest.raises(kd.Error, match="^%s: no brush is selected$" % call) as error:
        NEEDS_BRUSH[call](dc)
    assert not isinstance(error.value, kd.ArgumentError)


@pytest.mark.parametrize("call", sorted(NEEDS_PEN))
def test_a_pen_call_without_a_pen_raises(call):
    with pytest.raises(kd.Error, match="^%s: no pen is selected$" % call):
        NEEDS_PEN[call](context())


@pytest.mark.parametrize("call", [
    lambda dc: dc.FillRect(), lambda dc: dc.DrawLine(0, 0, 1, 1), lambda dc: dc.Clear(0),
    lambda dc: dc.BitBlt(0, 0, 2, 2, context(), 0, 0), lambda dc: dc.SaveDIBImageToMemory(),
])
def test_an_empty_image_raises(call):
    with pytest.raises(kd.Error, match="the image is empty"):
        call(kd.PKelDraw())


def test_the_reasons_are_the_hosts_words():
    with pytest.raises(kd.ScriptError) as host:
        kd.render("createimage 1 8 8\nfillrect 0 0 4 4\n", name="job")
    with pytest.raises(kd.Error) as python:
        context().FillRect((0, 0, 4, 4))
    assert str(host.value) == "job:2: fillrect: no brush is selected"
    assert str(python.value) == "FillRect: no brush is selected"


ARGUMENTS = [
    (lambda: kd.PKel().CreateImage(12, 4, 4), "unknown image type 12"),
    (lambda: kd.PKel().CreateImage(-1, 4, 4), "unknown image type -1"),
    (lambda: kd.PKel().CreateImage(kd.KD_TYPE_RGB24, -4, 4), "width or height out of range"),
    (lambda: kd.PKel().CreateImage(kd.KD_TYPE_RGB24, 4, 0), "width or height out of range"),
    (lambda: kd.PKel().CreateImage(kd.KD_TYPE_RGB24, 1 << 21, 1), "width or height out of range"),
    (lambda: kd.PKel().CreateImage(kd.KD_TYPE_GRAY8, 50000, 50000), "more than an image may hold"),
    (lambda: kd.PKel().CopyImage(kd.PKel()), "the source image is empty"),
    (lambda: context().ConvertImage(context(width=3)), "the size of this context"),
    (lambda: context().CopyRect(context(kd.KD_TYPE_GRAY8)), "pixel format differs"),
    (lambda: kd.PPen().CreatePen(0, kd.KD_PEN_CIRCLE, 0), "pen size out of range"),
    (lambda: kd.PPen().CreatePen(3, 7, 0), "unknown pen shape 7"),
    (lambda: kd.PPen().CreatePen(3, kd.KD_PEN_LIBRARY + 10 ** 6, 0), "unknown pen shape"),
    (lambda: kd.PPen().CreatePen(context(width=3, height=4), None), "must be square"),
    (lambda: kd.PPen().CreatePen(None, context(width=4, height=4)), "8-bit grey"),
    (lambda: kd.PBrush().CreateHatchBrush(6, 0, 0), "unknown hatch style 6"),
    (lambda: kd.PBrush().CreatePatternBrush(kd.PKel()), "the source image is empty"),
    (lambda: kd.PPen().SetLineStyle(5), "unknown line style 5"),
    (lambda: kd.PShield().AddCondition(kd.tagShieldCondition(9, 0)), "unknown shield condition"),
    (lambda: kd.PBrush().CreateSolidBrush("#12345"), "give \"#rrggbb\""),
    (lambda: kd.PBrush().CreateSolidBrush((256, 0, 0)), "channels are 0 to 255"),
]
if TEXT:
    ARGUMENTS += [
        (lambda: kd.PFont().CreateDefault(0), "font size out of range"),
        (lambda: font().MeasureText("x" * (kd.kKdMaxTextBytes + 1)), "the text is too long"),
    ]


@pytest.mark.parametrize("call, reason", ARGUMENTS)
def test_arguments_at_fault_raise_argument_error(call, reason):
    with pytest.raises(kd.ArgumentError, match=reason) as error:
        call()
    assert isinstance(error.value, ValueError) and isinstance(error.value, kd.Error)


def test_a_pen_with_anti_aliasing_refuses_a_negative_feather():
    pen = kd.PPen()
    pen.EnableAntiAlias(True)
    with pytest.raises(kd.ArgumentError, match="negative feather"):
        pen.CreatePen(5, kd.KD_PEN_CIRCLE, 0, -3)


def test_a_full_shield_raises():
    shield = kd.PShield()
    for value in range(kd.PShield.kMaxConditions):
        shield.AddCondition(kd.tagShieldCondition(kd.KD_SHIELD_COLOR, value))
    with pytest.raises(kd.Error, match="as many conditions as it can"):
        shield.AddCondition(kd.tagShieldCondition(kd.KD_SHIELD_COLOR, 99))


@pytest.mark.parametrize("content, reason", [
    (None, "cannot read '.*missing.bmp': No such file or directory"),
    (b"BM" + bytes(60), "'.*junk.bmp' is no BMP file the reader accepts"),
])
def test_bmp_files_that_cannot_be_read_raise_with_the_reason(tmp_path, content, reason):
    path = tmp_path / ("missing.bmp" if content is None else "junk.bmp")
    if content is not None:
        path.write_bytes(content)
    image = context()
    with pytest.raises(kd.Error, match="OpenDIBImage: " + reason):
        image.OpenDIBImage(str(path))
    assert image.GetImageWidth() == 16  # as it was
    with pytest.raises(kd.Error, match="KdOpenImage: "):
        kd.KdOpenImage(image, str(path))


def test_a_file_that_cannot_be_written_raises(tmp_path):
    with pytest.raises(kd.Error, match="SaveDIBImage: cannot write '.*'"):
        context().SaveDIBImage(str(tmp_path / "no" / "folder.bmp"))
    with pytest.raises(kd.Error, match="KdSaveImage: "):
        kd.KdSaveImage(context(), str(tmp_path / "no" / "folder.png"))


@pytest.mark.skipif(not TEXT, reason="built without text")
def test_font_files_that_cannot_be_read_raise_with_the_reason(tmp_path):
    junk = tmp_path / "junk.ttf"
    junk.write_bytes(b"not a font")
    with pytest.raises(kd.Error, match="CreateFromFile: cannot read '.*': No such file"):
        kd.PFont().CreateFromFile(str(tmp_path / "missing.ttf"), 12)
    with pytest.raises(kd.Error, match="CreateFromFile: '.*junk.ttf' is no font FreeType can read"):
        kd.PFont().CreateFromFile(str(junk), 12)
    with pytest.raises(kd.Error, match="CreateFromMemory: the data is no font"):
        kd.PFont().CreateFromMemory(b"not a font", 12)


def test_clipped_calls_and_stops_asked_for_return_false(solid_brush):
    dc = context()
    dc.SelectBrush(solid_brush)
    assert dc.FillRect((100, 100, 200, 200)) is False
    assert dc.FloodFill((-5, 3), 0) is False
    assert dc.FillRect((0, 0, 16, 12), lambda lo, hi, current: True) is False
    assert dc.FillRect((0, 0, 16, 12)) is True


@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""),
                    reason="the address sanitizer needs more address space than the limit")
def test_an_image_without_memory_raises():
    code = ("import resource, keldraw as kd\n"
            "resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))\n"
            "try:\n    kd.PKel().CreateImage(kd.KD_TYPE_RGB24, 30000, 20000)\n"
            "except kd.Error as error:\n    print(error)\n")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         check=True, env=dict(os.environ))
    assert out.stdout.strip() == "CreateImage: out of memory"
