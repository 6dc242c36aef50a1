"""Faults a red team found, each with its reproducer: saves that lose the old file, batch
errors that lose every result, errors that vanish, allocations before checks, silent
wrapping, a busy guard with a gap, and memory that grows over many scripts."""
import os
import pickle
import stat
import subprocess
import sys
import threading

import numpy as np
import pytest

import keldraw as kd
from conftest import context, noisy_image

SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")


def test_a_save_that_fails_part_way_leaves_the_old_file_byte_for_byte(tmp_path):
    target = tmp_path / "picture.bmp"
    noisy_image(kd.KD_TYPE_RGB24, 4, 4).save(target)
    old = target.read_bytes()
    code = ("import resource, signal, sys, keldraw as kd\n"
            "signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
            "resource.setrlimit(resource.RLIMIT_FSIZE, (%d, %d))\n"
            "image = kd.PKel()\n"
            "image.CreateImage(kd.KD_TYPE_RGB24, 64, 64)\n"
            "try:\n    image.save(sys.argv[1])\nexcept OSError as error:\n    print(error.errno)\n"
            % (len(old) + 100, len(old) + 100))
    out = subprocess.run([sys.executable, "-c", code, str(target)], capture_output=True,
                         text=True, check=True)
    assert out.stdout.strip() == "27"  # EFBIG: the file-size limit stopped the write
    assert target.read_bytes() == old
    assert os.listdir(tmp_path) == ["picture.bmp"]  # no half-written file either


def test_a_save_through_a_link_replaces_its_target_and_keeps_the_mode(tmp_path):
    target, link = tmp_path / "real.png", tmp_path / "link.png"
    noisy_image(kd.KD_TYPE_GRAY8, 3, 3).save(target)
    os.chmod(target, 0o640)
    link.symlink_to(target)
    image = noisy_image(kd.KD_TYPE_GRAY8, 5, 2, seed=7)
    image.save(link)
    assert link.is_symlink() and stat.S_IMODE(target.stat().st_mode) == 0o640
    assert np.array_equal(kd.open(target).array(), image.array())


FAILING = "createimage 1 4 4\nfillrect 0 0 2 2\n"  # no brush: status 2


def good(value):
    return "createimage 5 2 2\nclear %d\nsavedibimage a.bmp\n" % value


def test_render_many_runs_every_script_and_lets_the_caller_choose():
    scripts = [good(10), FAILING, good(30)]
    collected = kd.render_many(scripts, workers=2, errors="collect")
    assert collected[0]["a.bmp"][0, 0, 0] == 10 and collected[2]["a.bmp"][0, 0, 0] == 30
    assert isinstance(collected[1], kd.ScriptError) and collected[1].status == 2
    assert "no brush is selected" in str(collected[1])
    with pytest.raises(kd.ScriptError, match="no brush is selected"):
        kd.render_many(scripts, workers=2)
    with pytest.raises(kd.ArgumentError):
        kd.render_many(scripts, errors="ignore")


def test_a_script_error_survives_pickling():
    error = pickle.loads(pickle.dumps(kd.ScriptError("job:1: bad", 2)))
    assert isinstance(error, kd.Error) and error.status == 2 and str(error) == "job:1: bad"


class Unanswerable:
    def __bool__(self):
        raise ZeroDivisionError("no truth")


PROGRESS_CALLS = {
    "FillRect": lambda dc, p: dc.FillRect(None, p),
    "FillEllipse": lambda dc, p: dc.FillEllipse(None, p),
    "FillTriangle": lambda dc, p: dc.FillTriangle((0, 0), (63, 0), (0, 47), p),
    "FillPolygon": lambda dc, p: dc.FillPolygon([(0, 0), (63, 0), (63, 47)], p),
    "BitBlt": lambda dc, p: dc.BitBlt(0, 0, 64, 48, context(width=64, height=48), 0, 0, p),
    "RescaleImage": lambda dc, p: dc.RescaleImage(context(width=32, height=20), p),
    "ConvertImage": lambda dc, p: dc.ConvertImage(context(kd.KD_TYPE_GRAY8, 64, 48), progress=p),
}


@pytest.mark.parametrize("call", sorted(PROGRESS_CALLS))
def test_a_progress_result_whose_truth_test_raises_stops_and_raises(call, solid_brush):
    dc = context(width=64, height=48)
    dc.SelectBrush(solid_brush)
    calls = []
    with pytest.raises(ZeroDivisionError, match="no truth"):
        PROGRESS_CALLS[call](dc, lambda lo, hi, current: calls.append(current) or Unanswerable())
    assert len(calls) == 1


class LyingImage:
    """Unpickles as a 16384 x 16384 48-bit image with no pixel bytes."""

    def __reduce__(self):
        from keldraw._images import _rebuild
        return (_rebuild, (kd.PKel, (kd.KD_TYPE_RGB48, 16384, 16384, 0, None, b"", False,
                                     0, 0, False, False)))


def test_unpickling_checks_the_pixel_bytes_before_it_allocates():
    data = pickle.dumps(LyingImage())
    assert len(data) < 200
    with pytest.raises(kd.ArgumentError, match="0 pixel bytes for a 16384 x 16384 image"):
        pickle.loads(data)


@pytest.mark.parametrize("array, type", [
    (np.array([[1000]]), kd.KD_TYPE_GRAY8),
    (np.array([[-1]]), kd.KD_TYPE_GRAY8),
    (np.full((2, 2), 0.5), kd.KD_TYPE_GRAY8),
    (np.full((1, 1, 3), 65536), kd.KD_TYPE_RGB48),
    (np.array([[True]]), kd.KD_TYPE_GRAY8),
    (np.array([[256, 0]]), kd.KD_TYPE_MONO),
])
def test_from_array_refuses_values_that_do_not_fit(array, type):
    with pytest.raises(kd.ArgumentError, match="from_array: KD_TYPE_"):
        kd.PKel.from_array(array, type)


def test_from_array_takes_any_integer_array_whose_values_fit():
    grey = kd.PKel.from_array(np.array([[0, 255]], dtype=np.int64), kd.KD_TYPE_GRAY8)
    deep = kd.PKel.from_array(np.full((1, 1, 3), 65535, np.int32), kd.KD_TYPE_RGB48)
    assert (grey.GetPixel(0, 0), grey.GetPixel(1, 0)) == (0, 255)
    assert deep.GetPixel(0, 0) == (1 << 48) - 1


def test_a_source_mask_is_in_use_while_a_transfer_runs():
    target, source = context(width=64, height=48), context(width=64, height=48)
    mask = kd.PKel()
    mask.CreateImage(kd.KD_TYPE_GRAY8, 64, 48, 0, None, 255)
    source.SelectMask(mask)
    inside, release, errors = threading.Event(), threading.Event(), []

    def progress(lo, hi, current):
        inside.set()
        release.wait(5)

    worker = threading.Thread(target=lambda: target.BitBlt(0, 0, 64, 48, source, 0, 0, progress))
    worker.start()
    inside.wait(5)
    try:
        mask.CreateImage(kd.KD_TYPE_GRAY8, 8, 8)
    except RuntimeError as error:
        errors.append(str(error))
    release.set()
    worker.join()
    assert errors and "in use" in errors[0]
    assert mask.GetImageWidth() == 64 and source.GetMask() is mask


def resident_bytes():
    with open("/proc/self/statm", encoding="ascii") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def soak_script(i):
    """A script that differs with i: every image type, pens, brushes, fonts, a file read."""
    text = ('font f "DejaVu Sans" %d\ntext 1 1 "Kel %d" f\n' % (8 + i % 9, i)
            if hasattr(kd, "PFont") else "")
    return ("opendibimage in.bmp\ncontext c\ncreateimage %d %d %d\nclear #%02x8040\n"
            "createsolidbrush b #ff%02x00\nselectbrush b\nfillellipse 0 0 %d %d\n"
            "createhatchbrush h %d #000000 #ffffff\nselectbrush h\nfilltriangle 0 0 20 3 4 15\n"
            "createpen p %d %d #204060 0\nselectpen p\ndrawline 0 0 30 20\n%s"
            "rescaleimage main\nsavedibimage out.png\n"
            % (i % 10, 12 + i % 20, 10 + i % 7, i % 256, (i * 7) % 256, 12 + i % 9, 8 + i % 5,
               i % 6, 1 + i % 5, i % 6, text))


@pytest.mark.skipif(SANITIZED, reason="the sanitizer's quarantine holds freed memory")
def test_resident_memory_stays_flat_over_thousands_of_scripts():
    files = {"in.bmp": noisy_image(kd.KD_TYPE_RGB24, 16, 12)}
    for i in range(400):  # warm-up: caches, fonts, the allocator's pools
        kd.render(soak_script(i), files=files)
    before = resident_bytes()
    for i in range(400, 2400):
        if i % 100 == 0:
            with pytest.raises(kd.ScriptError):
                kd.render(FAILING)
        kd.render(soak_script(i), files=files)
    assert resident_bytes() - before < 1 << 20
