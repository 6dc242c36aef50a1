"""The installed shape of the package: the shared library under the module."""
import keldraw as kd


def test_the_module_runs_on_the_shared_library():
    with open("/proc/self/maps", encoding="utf-8") as maps:
        loaded = {line.split()[-1] for line in maps if "libkeldraw.so" in line}
    assert len(loaded) == 1, loaded
    assert kd.PKelDraw().CreateImage(kd.KD_TYPE_RGB24, 4, 4)
