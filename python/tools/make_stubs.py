"""Writes the type stubs of the keldraw package into its folder, with py.typed.

    python3 make_stubs.py PACKAGE_FOLDER     (with that folder's parent on PYTHONPATH)

mypy's stubgen writes them from the sources and, for the extension, from the signatures
pybind11 puts in the docstrings. The methods the Python files add to the extension's
classes (PKel.array, PKel.save, ...) reach stubgen as plain attributes; their lines are
written again here from the functions' own signatures.
"""
import inspect
import os
import re
import sys
import tempfile

from mypy.stubgen import main as stubgen


def annotation(value):
    if value is inspect.Parameter.empty:
        return ""
    text = value if isinstance(value, str) else inspect.formatannotation(value)
    return text.replace("np.", "numpy.")


def stub_line(name, function, indent):
    """The stub of a Python function added to a class, keeping its annotations."""
    decorator = ""
    if isinstance(function, classmethod):
        decorator, function = indent + "@classmethod\n", function.__func__
    signature = inspect.signature(function)
    params = []
    for p in signature.parameters.values():
        kind = {p.VAR_POSITIONAL: "*", p.VAR_KEYWORD: "**"}.get(p.kind, "")
        text = kind + p.name
        if annotation(p.annotation):
            text += ": " + annotation(p.annotation)
        if p.default is not p.empty:
            text += " = ..."
        params.append(text)
    result = annotation(signature.return_annotation) or "Any"
    return "%s%sdef %s(%s) -> %s: ...\n" % (decorator, indent, name, ", ".join(params), result)


def added_methods(module):
    """{class name: {attribute: function}} for the Python functions set on its classes."""
    added = {}
    for class_name, cls in vars(module).items():
        if not inspect.isclass(cls):
            continue
        for name, value in vars(cls).items():
            if inspect.isfunction(value) or isinstance(value, classmethod):
                added.setdefault(class_name, {})[name] = value
    return added


# What pybind11's signatures say that a type checker does not take.
FIXES = [
    (re.compile(r"\bbuffer\b"), "Union[bytes, bytearray, memoryview, numpy.ndarray]"),
    (re.compile(r"numpy\.ndarray\[[^\]]*\]"), "numpy.ndarray"),
    (re.compile(r"^\s+__hash__: ClassVar\[None\] = \.\.\.\n", re.M), ""),
    (re.compile(r"(def __eq__\(self, other: object\)) -> object"), r"\1 -> bool"),
]


def mark_overrides(stub):
    """Marks the methods PKelDraw gives another signature than PKel's (FillRect of the
    brush, of a pixel value), which C++ hides rather than overrides."""
    defs, bases, out, current = {}, {}, [], None
    for line in stub.splitlines(keepends=True):
        header = re.match(r"class (\w+)(?:\((\w+)\))?", line)
        if header:
            current = header.group(1)
            bases[current] = header.group(2)
        method = re.match(r"\s+def (\w+)(\(.*)", line)
        if method:
            name, rest = method.groups()
            base = defs.get(bases.get(current), {})
            if name in base and base[name] != rest and "# type: ignore" not in line:
                line = line.rstrip("\n") + "  # type: ignore[override]\n"
            defs.setdefault(current, {}).setdefault(name, rest)
        out.append(line)
    return "".join(out)


def rewrite(stub, added):
    """The extension's stub with the added methods' lines written from their signatures
    (which may name os and these typing names)."""
    for pattern, replacement in FIXES:
        stub = pattern.sub(replacement, stub)
    out, current = ["import os\nfrom typing import Any, Optional, Union\n"], None
    lines = iter(stub.splitlines(keepends=True))
    for line in lines:
        header = re.match(r"class (\w+)", line)
        if header:
            current = header.group(1)
        member = re.match(r"(\s+)(?:def )?(\w+)[:(]", line)
        methods = added.get(current, {})
        if line.strip() == "@classmethod":
            following = next(lines)
            name = re.match(r"\s+def (\w+)", following).group(1)
            if name in methods:
                out.append(stub_line(name, methods[name], line[:len(line) - len(line.lstrip())]))
            else:
                out += [line, following]
        elif member and member.group(2) in methods:
            out.append(stub_line(member.group(2), methods[member.group(2)], member.group(1)))
        else:
            out.append(line)
    return "".join(out)


def main():
    package = sys.argv[1]
    import keldraw._keldraw as extension

    with tempfile.TemporaryDirectory() as folder:
        stubgen(["-p", "keldraw", "-o", folder, "--quiet"])
        for name in sorted(os.listdir(os.path.join(folder, "keldraw"))):
            with open(os.path.join(folder, "keldraw", name), encoding="utf-8") as f:
                text = f.read()
            if name == "_keldraw.pyi":
                text = mark_overrides(rewrite(text, added_methods(extension)))
            with open(os.path.join(package, name), "w", encoding="utf-8") as f:
                f.write(text)
    with open(os.path.join(package, "py.typed"), "w", encoding="utf-8"):
        pass


if __name__ == "__main__":
    main()
