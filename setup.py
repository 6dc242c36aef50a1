"""The keldraw Python package, built by the project's own CMake.

The extension is configured for the interpreter that runs the build (pip's), built without
tests or benchmarks, and installed with its component of the CMake install (the module,
the package's Python files and stubs, and the shared library beside the module, which the
module finds through its $ORIGIN run path) into the folder the wheel is made from.
"""
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))
BUILD_BASE = os.path.join("build", "python-package")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(keldraw VERSION ([0-9.]+)", f.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        package_parent = os.path.dirname(os.path.dirname(os.path.abspath(
            self.get_ext_fullpath(ext.name))))
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        configure = ["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                     "-DKELDRAW_TESTS=OFF", "-DKELDRAW_BENCH=OFF", "-DKELDRAW_PYTHON=ON",
                     "-DKELDRAW_PYTHON_BESIDE=ON", "-DKELDRAW_PYTHON_INSTALL_DIR=.",
                     "-DPython3_EXECUTABLE=" + sys.executable]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        try:  # pybind11 from the package index; else CMake finds the system's
            import pybind11
            configure.append("-Dpybind11_DIR=" + pybind11.get_cmake_dir())
        except ImportError:
            pass
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.check_call(configure)
        subprocess.check_call(["cmake", "--build", build, "--parallel", jobs, "--target",
                               "keldraw_python"])
        subprocess.check_call(["cmake", "--install", build, "--component", "python",
                               "--prefix", package_parent])


os.makedirs(os.path.join(ROOT, BUILD_BASE), exist_ok=True)
setup(
    version=project_version(),
    ext_modules=[Extension("keldraw._keldraw", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # setuptools' own files stay in the build folder, out of the source tree.
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
)
