"""The module describes itself: named arguments and a docstring on every call, type stubs
that match it, named constants, and images that show themselves."""
import ast
import inspect
import os
import re

import pytest

import keldraw as kd
from conftest import context

EXTENSION = kd._keldraw
PACKAGE = os.path.dirname(kd.__file__)


def bound_callables():
    """(name, docstring) of every function and method the extension binds."""
    for name, value in vars(EXTENSION).items():
        if inspect.isclass(value):
            for member, function in vars(value).items():
                if type(function).__name__ == "instancemethod" or isinstance(function, staticmethod):
                    if not member.startswith("__") or member == "__init__":
                        yield "%s.%s" % (name, member), getattr(value, member).__doc__ or ""
        elif type(value).__name__ == "builtin_function_or_method":
            yield name, value.__doc__ or ""


def described(doc):
    """Named arguments and a line that is not a signature."""
    lines = [line.strip() for line in doc.splitlines() if line.strip()]
    signature = re.compile(r"^(\d+\. )?\w+\(.*\)( -> .*)?$")
    text = [line for line in lines if not signature.match(line) and line != "Overloaded function."]
    return not re.search(r"\barg\d+\b", doc) and bool(text)


def test_every_bound_call_has_named_arguments_and_a_docstring():
    calls = dict(bound_callables())
    assert len(calls) > 200
    assert [name for name, doc in calls.items() if not described(doc)] == []


def test_every_python_call_has_a_docstring():
    public = [kd.open, kd.pack, kd.unpack, kd.render, kd.render_many, kd.PKel.array,
              kd.PKel.save, kd.PKel.tobytes, kd.PKel.to_pillow, kd.PKel.from_array]
    public += [f for n, f in vars(kd.Canvas).items() if inspect.isfunction(f) and not n.startswith("_")]
    assert [f.__name__ for f in public if not f.__doc__] == []


def shown_names(names):
    """The names a stub and the module are compared by: no dunders but __init__."""
    return {n for n in names if not n.startswith("__") or n == "__init__"}


def stub_names(name, imports=False):
    """{class or "": names} declared (and with imports, imported) by a stub of the package."""
    path = os.path.join(PACKAGE, name + ".pyi")
    if not os.path.exists(path):
        pytest.skip("built without stubgen (python3-mypy)")
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    names = {"": set()}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names[""].add(node.name)
            names[node.name] = shown_names(
                [n.name for n in node.body if isinstance(n, ast.FunctionDef)] +
                [n.target.id for n in node.body if isinstance(n, ast.AnnAssign)])
        elif isinstance(node, ast.FunctionDef):
            names[""].add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names[""].add(node.target.id)
        elif imports and isinstance(node, ast.ImportFrom):
            names[""] |= {alias.asname or alias.name for alias in node.names}
    return names


def test_the_stubs_match_the_module():
    stub = stub_names("_keldraw")
    assert stub[""] == shown_names(vars(EXTENSION))
    for name, cls in vars(EXTENSION).items():
        if inspect.isclass(cls) and not issubclass(cls, BaseException):
            runtime = shown_names(vars(cls))
            if "__init__" not in stub[name]:  # the base classes Python cannot make
                runtime.discard("__init__")
            assert stub[name] == runtime, name
    assert {"Canvas", "render", "render_many", "open", "Error"} <= stub_names("__init__", imports=True)[""]
    assert os.path.exists(os.path.join(PACKAGE, "py.typed"))


def test_a_type_checker_takes_the_stubs(tmp_path):
    api = pytest.importorskip("mypy.api")
    stub_names("_keldraw")
    sample = tmp_path / "sample.py"
    sample.write_text("import keldraw as kd\n"
                      "dc = kd.PKelDraw()\n"
                      "dc.CreateImage(kd.KD_TYPE_RGB24, 8, 8, fillValue='#fff')\n"
                      "pixels = dc.array('rgb')\n"
                      "c = kd.Canvas(8, 8)\n"
                      "c.line((0, 0), (7, 7), color=(1, 2, 3), width=2, dash='dash')\n"
                      "value: int = dc.GetPixel(1, 1)\n"
                      "wrong: str = dc.GetPixel(1, 1)\n")
    out, _, status = api.run(["--no-incremental", "--cache-dir", os.devnull, str(sample)])
    errors = [line for line in out.splitlines() if ": error:" in line]
    assert len(errors) == 1 and "sample.py:8:" in errors[0], out  # only the planted one


def test_the_named_styles_are_the_librarys_tables():
    assert [kd.KD_LINE_SOLID, kd.KD_LINE_DASH, kd.KD_LINE_DOT, kd.KD_LINE_DASHDOT,
            kd.KD_LINE_DASHDOTDOT] == list(range(len(kd.PLineBaseObject.m_awLineStyle)))
    assert [kd.KD_HATCH_HORIZONTAL, kd.KD_HATCH_VERTICAL, kd.KD_HATCH_FDIAGONAL,
            kd.KD_HATCH_BDIAGONAL, kd.KD_HATCH_CROSS,
            kd.KD_HATCH_DIAGCROSS] == list(range(len(kd.PBrush.m_pHatchPattern)))
    assert kd.PBrush.m_pHatchPattern[kd.KD_HATCH_HORIZONTAL] == bytes(7) + b"\xff"


def test_images_show_themselves():
    dc = context(kd.KD_TYPE_GRAY8, 5, 3)
    assert repr(dc) == "<keldraw.PKelDraw 5 x 3 KD_TYPE_GRAY8>"
    assert repr(kd.PKel()) == "<keldraw.PKel empty>"
    png = dc._repr_png_()
    back = kd.PKel()
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and kd.KdOpenImageFromMemory(back, png)
    assert back.GetImageWidth() == 5 and kd.PKel()._repr_png_() is None
