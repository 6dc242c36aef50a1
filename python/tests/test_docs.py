"""Every Python example of docs/python.md runs as written."""
import os
import re

import pytest

import keldraw as kd

DOC = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "python.md")


def examples():
    with open(DOC, encoding="utf-8") as f:
        return re.findall(r"```python\n(.*?)```", f.read(), flags=re.S)


def test_the_page_has_examples():
    assert len(examples()) >= 10


@pytest.mark.parametrize("index", range(len(examples())))
def test_example_runs(index, tmp_path, monkeypatch):
    code = examples()[index]
    if "PFont" in code and not hasattr(kd, "PFont"):
        pytest.skip("built without text")
    monkeypatch.chdir(tmp_path)
    exec(compile(code, "%s example %d" % (DOC, index + 1), "exec"), {})
