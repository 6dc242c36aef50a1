"""Every Python example of docs/python.md runs as written."""
import os
import re

import pytest

DOC = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "python.md")


def examples():
    with open(DOC, encoding="utf-8") as f:
        return re.findall(r"```python\n(.*?)```", f.read(), flags=re.S)


def test_the_page_has_examples():
    assert len(examples()) >= 10


@pytest.mark.parametrize("index", range(len(examples())))
def test_example_runs(index, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    exec(compile(examples()[index], "%s example %d" % (DOC, index + 1), "exec"), {})
