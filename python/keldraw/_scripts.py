"""Scripts of the host's language from Python, one at a time or many in parallel."""
import os
import tempfile

from ._images import open as _open_image
from ._keldraw import PKel, _run_script


class ScriptError(RuntimeError):
    """A script stopped with an error; .status is the host's exit status."""

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status


def _write_inputs(directory, files):
    written = {}
    for name, content in (files or {}).items():
        if os.path.isabs(name) or ".." in name.replace("\\", "/").split("/"):
            raise ValueError("input file names stay inside the script's folder: %r" % name)
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path) or directory, exist_ok=True)
        data = content.tobytes("BMP") if isinstance(content, PKel) else bytes(content)
        with open(path, "wb") as f:
            f.write(data)
        written[name] = data
    return written


def render(script, files=None, name="script"):
    """Runs a script of the host's language and returns the images it saved.

    The script runs in a new empty folder: relative paths it opens come from `files` (a
    mapping of relative names to file bytes or images, written there as BMP), and the
    images it saves are returned as {name: numpy array} (top row first, as PKel.array()).
    A failing script raises ScriptError with the host's message; Ctrl-C raises
    KeyboardInterrupt.
    """
    with tempfile.TemporaryDirectory(prefix="keldraw-") as directory:
        inputs = _write_inputs(directory, files)
        status, errors = _run_script(script, name, directory)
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
    script, files = job
    return render(script, files)


def render_many(scripts, workers=None, files=None, client=None):
    """Renders many scripts in parallel: a list of render() results, in order.

    Without a client the scripts run in `workers` local processes (default: one a core).
    With a dask.distributed Client they run on its cluster, whose workers must be able to
    import keldraw. `files` is given to every script.
    """
    jobs = [(script, files) for script in scripts]
    if client is not None:
        futures = client.map(_render_job, jobs, pure=False)
        return client.gather(futures)
    import concurrent.futures
    import multiprocessing

    context = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers, mp_context=context) as pool:
        return list(pool.map(_render_job, jobs))
