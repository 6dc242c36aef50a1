"""Progress callbacks from Python, Ctrl-C, and drawing without the interpreter lock."""
import os
import signal
import threading
import time

import pytest

import keldraw as kd
from conftest import context


def brush_context(width=64, height=48):
    dc = context(kd.KD_TYPE_RGB24, width, height)
    brush = kd.PBrush()
    brush.CreateSolidBrush(kd.RGB(255, 255, 255))
    dc.SelectBrush(brush)
    return dc


def test_the_callback_sees_the_operations_progress_between_lo_and_hi():
    dc = brush_context()
    calls = []
    assert dc.FillRect((0, 0, 64, 48), lambda lo, hi, cur: calls.append((lo, hi, cur)), 10, 90)
    assert calls and all(lo == 10 and hi == 90 and 10 <= cur <= 90 for lo, hi, cur in calls)
    assert [c for _, _, c in calls] == sorted(c for _, _, c in calls)


@pytest.mark.parametrize("operation", [
    lambda dc, p: dc.FillRect((0, 0, 64, 48), p),
    lambda dc, p: dc.FillEllipse(None, p),
    lambda dc, p: dc.FillPolygon([(0, 0), (63, 0), (63, 47), (0, 47)], p),
    lambda dc, p: dc.FillTriangle((0, 0), (63, 0), (0, 47), p),
    lambda dc, p: dc.BitBlt(0, 0, 64, 48, brush_context(), 0, 0, p),
])
def test_a_true_result_stops_the_operation(operation):
    dc = brush_context()
    calls = []
    operation(dc, lambda lo, hi, cur: calls.append(cur) or len(calls) == 2)
    assert len(calls) == 2
    assert dc.GetPixel(2, 46) == 0  # the last rows were never reached


def test_an_exception_in_the_callback_stops_and_propagates():
    dc = brush_context()
    seen = []

    def progress(lo, hi, cur):
        seen.append(cur)
        raise LookupError("from the callback")

    with pytest.raises(LookupError, match="from the callback"):
        dc.FillRect((0, 0, 64, 48), progress)
    assert len(seen) == 1 and dc.GetPixel(2, 46) == 0


def test_ctrl_c_in_a_callback_raises_keyboard_interrupt():
    dc = brush_context()
    with pytest.raises(KeyboardInterrupt):
        dc.FillRect((0, 0, 64, 48), lambda lo, hi, cur: signal.raise_signal(signal.SIGINT))
    assert dc.GetPixel(2, 46) == 0


def rescale_job(side=3072):
    """A long operation without a progress callback of Python's: rescaling a white image."""
    source, target = kd.PKel(), kd.PKelDraw()
    assert source.CreateImage(kd.KD_TYPE_GRAY8, side, side, 0, None, 255)
    assert target.CreateImage(kd.KD_TYPE_GRAY8, side - 1, side - 1)
    return source, target


def test_ctrl_c_stops_an_operation_running_without_the_lock():
    source, target = rescale_job(4096)  # far longer than the timer's delay, even when busy
    timer = threading.Timer(0.03, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        target.RescaleImage(source)
    timer.join()
    last = target.GetImageHeight() - 1
    assert target.GetPixel(0, 0) == 255 and target.GetPixel(0, last) == 0  # stopped midway
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler


def test_other_threads_run_while_the_library_draws():
    source, target = rescale_job(2048)
    counted, done = [0], threading.Event()

    def count():
        while not done.is_set():
            counted[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    try:
        before = counted[0]
        target.RescaleImage(source)
        during = counted[0] - before
    finally:
        done.set()
        counter.join()
    assert during > 1000


def test_an_image_in_use_by_another_thread_refuses_changes():
    source, target = rescale_job()
    brush = kd.PBrush()
    brush.CreateSolidBrush(0)
    target.SelectBrush(brush)
    errors, started = [], threading.Event()

    def draw():
        started.set()
        target.RescaleImage(source)

    worker = threading.Thread(target=draw)
    worker.start()
    started.wait()
    time.sleep(0.02)
    for call in (lambda: target.CreateImage(kd.KD_TYPE_RGB24, 8, 8),
                 lambda: target.SelectBrush(None), lambda: target.FillRect((0, 0, 4, 4)),
                 lambda: source.DestroyImage()):
        try:
            call()
        except RuntimeError as error:
            errors.append(str(error))
    worker.join()
    assert len(errors) == 4 and all("in use" in e for e in errors)
    assert target.GetImageWidth() == 3071 and target.GetBrush() is brush


def test_ctrl_c_stops_a_script_and_raises_keyboard_interrupt():
    script = ("createimage 5 3000 3000\nclear 255\ncontext small\ncreateimage 5 2999 2999\n"
              "rescaleimage main\nrescaleimage main\nrescaleimage main\nsavedibimage x.bmp\n")
    timer = threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        kd.render(script)
    timer.join()
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
