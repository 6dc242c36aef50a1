"""Paths: PPath built call by call, from SVG data and from arrays, KdMatrix, and the
anti-aliased fill and stroke through the context's brush."""
import math

import numpy as np
import pytest

import keldraw as kd


def grey(width=40, height=30):
    dc = kd.PKelDraw()
    assert dc.CreateImage(kd.KD_TYPE_GRAY8, width, height)
    white = kd.PBrush()
    assert white.CreateSolidBrush(255)
    dc.SelectBrush(white)
    return dc


def ink(dc):
    return dc.array()[:, :, 0].astype(np.int64)


def test_fill_of_a_whole_pixel_rectangle_and_of_half_pixels():
    dc = grey()
    rect = kd.PPath()
    assert rect.AddRect(2, 3, 10, 7) and rect.GetBounds() == (2, 3, 10, 7)
    assert kd.KdFillPath(dc, rect)
    assert ink(dc).sum() == 8 * 4 * 255 and ink(dc)[3:7, 2:10].min() == 255
    half = grey()
    assert kd.KdFillPath(half, kd.PPath.from_svg("M 20.5 2 H 30 V 12 H 20.5 Z"), opacity=128)
    assert ink(half)[5, 20] == 64 and ink(half)[5, 21] == 128


def test_svg_data_equals_the_calls_and_bad_data_says_where():
    calls = kd.PPath()
    calls.MoveTo(5, 5)
    calls.LineTo(30, 5)
    calls.QuadTo(35, 15, 30, 25)
    calls.CubicTo(20, 30, 10, 20, 5, 25)
    calls.ArcTo(4, 4, 0, False, True, 5, 5)
    calls.Close()
    svg = kd.PPath.from_svg("M5 5 H30 Q35 15 30 25 C20 30 10 20 5 25 A4 4 0 0 1 5 5 z")
    a, b = grey(), grey()
    kd.KdFillPath(a, calls, kd.KD_FILL_EVENODD)
    kd.KdFillPath(b, svg, rule=kd.KD_FILL_EVENODD)
    assert np.array_equal(ink(a), ink(b)) and ink(a).sum() > 0
    with pytest.raises(kd.ArgumentError, match="bad path data, byte 7: expected a number"):
        kd.PPath.from_svg("M 1 1 L")
    kept = svg.copy()
    with pytest.raises(kd.ArgumentError, match="byte 6: unknown command"):
        kd.KdParsePathData("M 1 1 X", svg)
    assert svg.GetBounds() == kept.GetBounds()
    assert kd.KdParsePathData("M 50 40 L 60 60", svg) and svg.GetBounds()[2:] == (60, 60)


def test_polygons_from_arrays_and_sequences_and_transforms():
    points = [(4, 4), (20.5, 4), (12, 18)]
    from_list, from_array = kd.PPath(), kd.PPath()
    assert from_list.AddPolygon(points)
    assert from_array.AddPolygon(np.array(points))
    assert from_array.AddPolygon(np.array([[1, 1], [3, 1], [2, 3]], dtype=np.int32))
    assert from_list.AddPolygon([(1, 1), (3, 1), (2, 3)])
    a, b = grey(), grey()
    kd.KdFillPath(a, from_list)
    kd.KdFillPath(b, from_array)
    assert np.array_equal(ink(a), ink(b))
    with pytest.raises(ValueError):
        kd.PPath().AddPolygon(np.zeros((3, 3)))
    with pytest.raises(TypeError):
        kd.PPath().AddPolygon("not points")
    with pytest.raises(kd.ArgumentError, match="AddPolygon: a coordinate is not finite"):
        kd.PPath().AddPolygon([(0, 0), (1, float("inf")), (2, 0)])
    m = kd.KdMatrix().Translate(-12, -10).Rotate(90).Translate(12, 10)
    x, y = m.Apply(22, 10)
    assert math.isclose(x, 12, abs_tol=1e-9) and math.isclose(y, 20)
    moved = from_list.copy()
    moved.Transform(kd.KdMatrix(1, 0, 0, 1, 5.5, 0))
    assert moved.GetBounds()[0] == 6.5 and from_list.GetBounds()[0] == 1
    inverse = kd.KdMatrix(2, 0, 0, 4, 1, 1)
    assert inverse.Invert() and inverse.Apply(3, 5) == (1, 1)
    assert not kd.KdMatrix(0, 0, 0, 0, 0, 0).Invert()


def test_strokes_with_named_fields_dashes_and_hairlines():
    line = kd.PPath.from_svg("M 0 10.5 H 40")
    solid, dashed, hair = grey(), grey(), grey()
    assert kd.KdStrokePath(solid, line, kd.KdStroke(width=3))
    assert ink(solid)[9:12].min() == 255 and ink(solid).sum() == 3 * 40 * 255
    stroke = kd.KdStroke(width=3, cap=kd.KD_CAP_BUTT, dashes=[4, 4], dashOffset=0)
    assert stroke.dashes == [4, 4] and stroke.join == kd.KD_JOIN_MITER
    assert kd.KdStrokePath(dashed, line, stroke)
    assert list(ink(dashed)[10, :12]) == [255] * 4 + [0] * 4 + [255] * 4
    assert kd.KdStrokePath(hair, line, kd.KdStroke(width=0), opacity=255)
    assert list(ink(hair)[:, 5]).count(255) == 1
    bad = {"the width must be finite": kd.KdStroke(width=-1),
           "unknown join 7": kd.KdStroke(join=7), "unknown cap -1": kd.KdStroke(cap=-1),
           "dash lengths must be": kd.KdStroke(dashes=[0, 0]),
           "not finite": kd.KdStroke(dashOffset=float("nan"))}
    for message, stroke in bad.items():
        with pytest.raises(kd.ArgumentError, match="KdStrokePath: .*" + message):
            kd.KdStrokePath(grey(), line, stroke)
    with pytest.raises(kd.Error, match="outline could not be made"):
        kd.KdStrokePath(grey(), line, kd.KdStroke(dashes=[1e-9, 1e-9]))


def test_drawing_needs_a_brush_and_building_refuses_non_finite_values():
    dc = kd.PKelDraw()
    dc.CreateImage(kd.KD_TYPE_RGB24, 8, 8)
    path = kd.PPath()
    path.AddEllipse(4, 4, 3, 3)
    with pytest.raises(kd.Error, match="KdFillPath: no brush is selected"):
        kd.KdFillPath(dc, path)
    with pytest.raises(kd.ArgumentError, match="unknown fill rule 2"):
        kd.KdFillPath(grey(), path, 2)
    bounds = path.GetBounds()
    with pytest.raises(kd.ArgumentError, match="LineTo: a coordinate is not finite"):
        path.LineTo(float("nan"), 1)
    assert path.GetBounds() == bounds
    path.Transform(kd.KdMatrix(1e300, 0, 0, 1e300, 0, 0))
    path.Transform(kd.KdMatrix(1e300, 0, 0, 1e300, 0, 0))
    with pytest.raises(kd.ArgumentError, match="not finite .after a transform"):
        kd.KdStrokePath(grey(), path)
    assert kd.PPath().IsEmpty() and kd.PPath().GetBounds() is None
    path.Clear()
    assert path.IsEmpty()


def test_canvas_fills_and_strokes_paths_and_svg_data():
    c = kd.Canvas(40, 30, background="#000")
    c.path("M 2 2 H 12 V 12 H 2 Z", fill="#fff")
    assert c.array()[2:12, 2:12].min() == 255 and c.array()[:, 13:].max() == 0
    wave = kd.PPath.from_svg("M 16 20 C 22 5 30 35 38 20")
    c.path(wave, outline="#f00", width=3, join="round", cap="round", dash=[4, 2])
    assert c.array()[:, 16:, 0].max() == 255 and c.array()[:, 16:, 2].max() == 0
    direct = grey()
    kd.KdStrokePath(direct, wave, kd.KdStroke(width=3, join=kd.KD_JOIN_ROUND,
                                               cap=kd.KD_CAP_ROUND, dashes=[4, 2]))
    assert np.array_equal(c.array()[:, 14:, 0], ink(direct)[:, 14:].astype(np.uint8))
    with pytest.raises(kd.ArgumentError, match="join is one of"):
        c.path(wave, outline="#fff", join="sharp")
    with pytest.raises(kd.ArgumentError, match="give fill=, outline= or both"):
        c.path(wave)
