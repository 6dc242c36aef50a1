"""Scripts of the host's language from Python, and the same drawing through the bindings:
every case must give the host's pixels exactly (argument order, defaults, colours)."""
import numpy as np
import pytest

import keldraw as kd

HEADER = """createimage 1 48 40
clear #ffffff
createsolidbrush b #2050c0
selectbrush b
createpen p 3 0 #c02020 0
selectpen p
"""


def python_header():
    dc = kd.PKelDraw()
    dc.CreateImage(kd.KD_TYPE_RGB24, 48, 40)
    dc.Clear(0xFFFFFF)
    brush, pen = kd.PBrush(), kd.PPen()
    brush.CreateSolidBrush(dc.GetColorRef(kd.RGB(0x20, 0x50, 0xC0)))
    dc.SelectBrush(brush)
    pen.CreatePen(3, kd.KD_PEN_CIRCLE, dc.GetColorRef(kd.RGB(0xC0, 0x20, 0x20)), 0)
    dc.SelectPen(pen)
    return dc, brush, pen


def grey(value, side=8):
    image = kd.PKel()
    image.CreateImage(kd.KD_TYPE_GRAY8, side, side, 0, None, value)
    return image


def texture_case(dc, brush, pen):
    texture = kd.PTexture()
    texture.CreateTexture(grey(128))
    dc.SelectTexture(texture)
    dc.FillRect((0, 0, 30, 30))


def shield_case(dc, brush, pen):
    dc.FillRect((0, 0, 20, 20))
    shield = kd.PShield()
    shield.AddCondition(kd.tagShieldCondition(kd.KD_SHIELD_COLOR, kd.RGB(255, 255, 255)))
    dc.SelectShield(shield)
    red = kd.PBrush()
    red.CreateSolidBrush(dc.GetColorRef(kd.RGB(255, 0, 0)))
    dc.SelectBrush(red)
    dc.FillRect()


def bitblt_case(dc, brush, pen):
    source = kd.PKelDraw()
    source.CreateImage(kd.KD_TYPE_RGB24, 16, 16)
    source.Clear(0x00FF00)
    dc.BitBlt(4, 4, 16, 16, source, 2, 0)


def hatch_case(dc, brush, pen):
    hatch = kd.PBrush()
    hatch.CreateHatchBrush(2, dc.GetColorRef(0), dc.GetColorRef(kd.RGB(255, 255, 0)))
    hatch.SetOrgPoint((3, 1))
    dc.SelectBrush(hatch)
    dc.FillEllipse()


def text_case(dc, brush, pen):
    font = kd.PFont()
    assert font.CreateFromFamily("DejaVu Sans", 16)
    assert kd.KdDrawText(dc, 2, 3, "Kel \u03ba\u03cc\u03c3\u03bc\u03b5", font)


CASES = {
    "fillrect": ("fillrect 4 4 30 20", lambda dc, b, p: dc.FillRect((4, 4, 30, 20))),
    "fillrect all": ("fillrect", lambda dc, b, p: dc.FillRect()),
    "fillellipse": ("fillellipse 2 3 40 30", lambda dc, b, p: dc.FillEllipse((2, 3, 40, 30))),
    "frameellipse": ("frameellipse 2 3 40 30",
                     lambda dc, b, p: dc.FrameEllipse((2, 3, 40, 30))),
    "filltriangle": ("filltriangle 1 1 40 5 10 35",
                     lambda dc, b, p: dc.FillTriangle((1, 1), (40, 5), (10, 35))),
    "fillpolygon": ("fillpolygon 2 2 40 4 30 30 6 36",
                    lambda dc, b, p: dc.FillPolygon(np.array([2, 2, 40, 4, 30, 30, 6, 36]).reshape(-1, 2))),
    "drawline": ("drawline 0 0 47 39", lambda dc, b, p: dc.DrawLine(0, 0, 47, 39)),
    "moveto lineto": ("moveto 5 30\nlineto 40 8",
                      lambda dc, b, p: (dc.MoveTo((5, 30)), dc.LineTo((40, 8)))),
    "drawpolyline": ("drawpolyline 1 1 20 30 40 2",
                     lambda dc, b, p: dc.DrawPolyLine([(1, 1), (20, 30), (40, 2)])),
    "pen lines": ("drawpolyline 1 1 20 30 40 2",
                  lambda dc, b, p: p.DrawPolyLine([(1, 1), (20, 30), (40, 2)])),
    "framerect": ("framerect 5 5 30 25", lambda dc, b, p: dc.FrameRect((5, 5, 30, 25))),
    "dostroke": ("dostroke p 10 10 14 12 30 30",
                 lambda dc, b, p: dc.DoStroke(kd.PPointArray([(10, 10), (14, 12), (30, 30)]), p)),
    "dashes": ("setlinestyle 1\ndrawline 0 20 47 20",
               lambda dc, b, p: (dc.SetLineStyle(1), dc.DrawLine(0, 20, 47, 20))),
    "feather": ("setfeather 120\ndrawline 0 20 47 25",
                lambda dc, b, p: (dc.SetFeather(120), dc.DrawLine(0, 20, 47, 25))),
    "sub-pixel": ("enableantialias 1\ndrawline 0 20 47 25",
                  lambda dc, b, p: (dc.EnableAntiAlias(True), dc.DrawLine(0, 20, 47, 25))),
    "fillbrushhorline": ("fillbrushhorline 3 30 7", lambda dc, b, p: dc.FillBrushHorLine(3, 30, 7)),
    "floodfill": ("fillrect 10 10 20 20\nchangepencolor #000000\nframerect 0 0 30 30\nfloodfill 2 2 0",
                  lambda dc, b, p: (dc.FillRect((10, 10, 20, 20)), dc.ChangePenColor(0),
                                    dc.FrameRect((0, 0, 30, 30)), dc.FloodFill((2, 2), 0))),
    "setpixel": ("setpixel 3 3 #112233", lambda dc, b, p: dc.SetPixel(3, 3, 0x112233)),
    "texture": ("context t\ncreateimage 5 8 8\nclear 128\ncontext main\ncreatetexture tx t\n"
                "selecttexture tx\nfillrect 0 0 30 30", texture_case),
    "shield": ("fillrect 0 0 20 20\naddcondition s color #ffffff\nselectshield s\n"
               "createsolidbrush red #ff0000\nselectbrush red\nfillrect", shield_case),
    "bitblt": ("context src\ncreateimage 1 16 16\nclear #00ff00\ncontext main\n"
               "bitblt 4 4 16 16 src 2 0", bitblt_case),
    "hatch": ("createhatchbrush h 2 #000000 #ffff00\nsetorgpoint h 3 1\nselectbrush h\n"
              "fillellipse", hatch_case),
}
if hasattr(kd, "PFont"):
    CASES["text"] = ('font body "DejaVu Sans" 16\ntext 2 3 "Kel \u03ba\u03cc\u03c3\u03bc\u03b5" body',
                     text_case)


@pytest.mark.parametrize("name", sorted(CASES))
def test_the_bindings_draw_what_the_host_draws(name):
    script, draw = CASES[name]
    saved = kd.render(HEADER + script + "\ncontext main\nsavedibimage out.bmp\n")
    dc, brush, pen = python_header()
    draw(dc, brush, pen)
    assert list(saved) == ["out.bmp"]
    assert not np.array_equal(saved["out.bmp"], python_header()[0].array()), "draws nothing"
    assert np.array_equal(saved["out.bmp"], dc.array())


def test_render_reads_the_files_it_is_given_and_returns_every_save():
    image = kd.PKel()
    image.CreateImage(kd.KD_TYPE_GRAY8, 5, 4, 0, None, 77)
    saved = kd.render("opendibimage in/grey.bmp\nsetpixel 1 1 200\nsavedibimage a.bmp\n"
                      "savedibimage b.png\n", files={"in/grey.bmp": image})
    assert sorted(saved) == ["a.bmp", "b.png"]
    for array in saved.values():
        assert array.shape[:2] == (4, 5) and array[1, 1, 0] == 200 and array[0, 0, 0] == 77


@pytest.mark.parametrize("script, status", [
    ("createimage 1 8 8\nfillrect 0 0 4\n", 2),
    ("nosuchcommand 1\n", 2),
    ("opendibimage missing.bmp\n", 2),
])
def test_a_failing_script_raises_with_the_hosts_message(script, status):
    with pytest.raises(kd.ScriptError) as error:
        kd.render(script, name="job")
    assert error.value.status == status and str(error.value).startswith("job:")


def test_input_names_stay_inside_the_scripts_folder():
    with pytest.raises(ValueError):
        kd.render("createimage 1 2 2\n", files={"../escape.bmp": b""})


@pytest.fixture
def outside_folder(tmp_path):
    """A folder outside render()'s own, holding a small image."""
    image = kd.PKel()
    image.CreateImage(kd.KD_TYPE_RGB24, 2, 2)
    image.SaveDIBImage(str(tmp_path / "outside.bmp"))
    return tmp_path


@pytest.mark.parametrize("line", [
    "opendibimage {folder}/outside.bmp",
    "savedibimage {folder}/written.bmp",
    "savedibimage ../written.bmp",
])
def test_render_confines_the_script_to_its_folder(outside_folder, line):
    script = "createimage 1 2 2\n" + line.format(folder=outside_folder) + "\n"
    before = sorted(p.name for p in outside_folder.iterdir())
    with pytest.raises(kd.ScriptError) as error:
        kd.render(script, name="job")
    assert str(error.value).startswith("job:2:")
    assert sorted(p.name for p in outside_folder.iterdir()) == before


def test_render_unconfined_reads_and_writes_where_it_is_told(outside_folder):
    kd.render("opendibimage %s/outside.bmp\nsavedibimage %s/written.bmp\n"
              % (outside_folder, outside_folder), confine=False)
    assert (outside_folder / "written.bmp").exists()


def test_render_many_confines_each_script():
    results = kd.render_many(["createimage 1 2 2\nsavedibimage /written-by-keldraw.bmp\n",
                              "createimage 1 2 2\nsavedibimage in.bmp\n"],
                             workers=2, errors="collect")
    assert isinstance(results[0], kd.ScriptError) and list(results[1]) == ["in.bmp"]
