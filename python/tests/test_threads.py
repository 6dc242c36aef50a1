"""The library's threads from Python: the setting, the same pixels on several threads, and
callbacks that keep a call on the caller's thread."""
import numpy as np
import pytest

import keldraw as kd


@pytest.fixture
def threads():
    yield kd.set_thread_count
    kd.set_thread_count(1)


def scene():
    canvas = kd.Canvas(900, 700, background="#f4f0e8")
    canvas.rectangle((40, 30, 860, 400), fill="#204070")
    canvas.ellipse((10, 20, 890, 690), fill="#e0a030", outline="#602020", width=15)
    canvas.polygon([(450, 10), (880, 600), (20, 640)], fill="#30a070")
    canvas.line((0, 699), (899, 0), color="#101010", width=31)
    canvas.path("M 30 30 C 800 100 100 600 870 670 Z", fill="#c03080")
    return canvas.array()


def test_the_setting_is_one_until_set_and_takes_zero_to_the_limit(threads):
    assert kd.get_thread_count() == 1
    threads(3)
    assert kd.get_thread_count() == 3
    threads(0)
    assert kd.get_thread_count() >= 1
    for bad in (-1, kd.KD_MAX_THREADS + 1, 1 << 40):
        with pytest.raises(kd.ArgumentError, match="set_thread_count"):
            threads(bad)


def test_several_threads_draw_the_pixels_of_one(threads):
    alone = scene()
    for count in (2, 4, 7):
        threads(count)
        assert np.array_equal(scene(), alone), count


def test_a_callback_sees_the_calls_of_one_thread(threads):
    def calls():
        dc = kd.PKelDraw()
        assert dc.CreateImage(kd.KD_TYPE_RGB24, 800, 600)
        brush = kd.PBrush()
        brush.CreateSolidBrush(kd.RGB(10, 200, 30))
        dc.SelectBrush(brush)
        seen = []
        assert dc.FillEllipse(None, lambda lo, hi, cur: seen.append(cur) and False)
        return seen, dc.array().copy()

    alone = calls()
    threads(4)
    split = calls()
    assert split[0] == alone[0]
    assert np.array_equal(split[1], alone[1])
