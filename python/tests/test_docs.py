"""Every Python example of docs/python.md runs as written, as a script file of its own."""
import os
import re
import subprocess
import sys

import pytest

import keldraw as kd

DOC = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "python.md")


def examples():
    with open(DOC, encoding="utf-8") as f:
        return re.findall(r"```python\n(.*?)```", f.read(), flags=re.S)


def test_the_page_has_examples():
    assert len(examples()) >= 12


@pytest.mark.parametrize("index", range(len(examples())))
def test_example_runs_as_a_script(index, tmp_path):
    code = examples()[index]
    if ("PFont" in code or "c.text" in code) and not hasattr(kd, "PFont"):
        pytest.skip("built without text")
    script = tmp_path / ("example_%d.py" % (index + 1))
    script.write_text(code, encoding="utf-8")
    # The keldraw these tests import, wherever the script runs.
    found = os.path.dirname(os.path.dirname(os.path.abspath(kd.__file__)))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([found, os.environ.get("PYTHONPATH", "")]))
    run = subprocess.run([sys.executable, str(script)], cwd=tmp_path, capture_output=True,
                         text=True, timeout=120, env=env)
    assert run.returncode == 0, run.stderr


def test_the_first_example_draws_the_scene_in_at_most_15_lines():
    lines = [line for line in examples()[0].splitlines() if line.strip()]
    assert "kd.Canvas(" in examples()[0] and len(lines) <= 15
