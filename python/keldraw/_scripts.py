"""Scripts of the host's language from Python, one at a time or many in parallel."""
from __future__ import annotations

import os
import tempfile
from typing import Any, Dict, List, Mapping, Optional, Sequence, Union

import numpy as np

from ._images import open as _open_image
from ._keldraw import ArgumentError, Error, PKel, _run_script


class ScriptError(Error):
    """A script stopped with an error; .status is the host's exit status."""

    def __init__(self, message: str, status: int):
        super().__init__(message)
        self.status = status

    def __reduce__(self):  # the status travels too, to the processes render_many uses
        return (type(self), (str(self), self.status))


def _write_inputs(directory, files):
    written = {}
    for name, content in (files or {}).items():
        if os.path.isabs(name) or ".." in name.replace("\\", "/").split("/"):
            raise ArgumentError("render: input file names stay inside the script's folder: "
                                "%r" % name)
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path) or directory, exist_ok=True)
        data = content.tobytes("BMP") if isinstance(content, PKel) else bytes(content)
        with open(path, "wb") as f:
            f.write(data)
        written[name] = data
    return written


def render(script: str, files: Optional[Mapping[str, Union[bytes, PKel]]] = None,
           name: str = "script", confine: bool = True) -> Dict[str, np.ndarray]:
    """Runs a script of the host's language and returns the images it saved.

    The script runs in a new empty folder: relative paths it opens come from `files` (a
    mapping of relative names to file bytes or images, written there as BMP), and the
    images it saves are returned as {name: numpy array} (top row first, as PKel.array()).
    The script is confined to that folder: a path that leads out of it (an absolute name,
    "..", a symbolic link) is an error, as with `keldraw render --root`; confine=False lets
    it read and write anywhere the process may. A failing script raises ScriptError with
    the host's message; Ctrl-C raises KeyboardInterrupt.
    """
    with tempfile.TemporaryDirectory(prefix="keldraw-") as directory:
        inputs = _write_inputs(directory, files)
        status, errors = _run_script(script, name, directory, confine)
        if status != 0:
            raise ScriptError(errors.strip() or "the script failed", status)
        saved = {}
        for root, _, names in os.walk(directory):
            for file_name in sorted(names):
                path = os.path.join(root, file_name)
                rel = os.path.relpath(path, directory).replace(os.sep, "/")
                with open(path, "rb") as f:
                    data = f.read()
                if inputs.get(rel) == data:
                    continue
                saved[rel] = _open_image(path).array()
        return saved


def _render_job(job):
    """render()'s result, or the keldraw.Error that stopped the script."""
    script, files, confine = job
    try:
        return render(script, files, confine=confine)
    except Error as error:
        return error


def render_many(scripts: Sequence[str], workers: Optional[int] = None,
                files: Optional[Mapping[str, Union[bytes, PKel]]] = None, client: Any = None,
                errors: str = "raise",
                confine: bool = True) -> List[Union[Dict[str, np.ndarray], Error]]:
    """Renders many scripts in parallel: a list of render() results, in order.

    Without a client the scripts run in `workers` local processes (default: one a core).
    With a dask.distributed Client they run on its cluster, whose workers must be able to
    import keldraw. `files` is given to every script, and each is confined to its folder as
    with render() unless confine=False. Every script runs whatever the others
    do; with errors="raise" the first failing script's error (a ScriptError) is raised
    once all have run, with errors="collect" each failing script's error takes its place
    in the list.
    """
    if errors not in ("raise", "collect"):
        raise ArgumentError("render_many: errors is \"raise\" or \"collect\", not %r"
                            % (errors,))
    jobs = [(script, files, confine) for script in scripts]
    if client is not None:
        results = client.gather(client.map(_render_job, jobs, pure=False))
    else:
        import concurrent.futures
        import multiprocessing

        context = multiprocessing.get_context("spawn")
        with concurrent.futures.ProcessPoolExecutor(max_workers=workers,
                                                    mp_context=context) as pool:
            results = list(pool.map(_render_job, jobs))
    if errors == "raise":
        for result in results:
            if isinstance(result, Error):
                raise result
    return results
