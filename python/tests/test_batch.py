"""Batch rendering across processes and on a Dask cluster, compared with one process."""
import pickle

import numpy as np
import pytest

import keldraw as kd


def scripts(n):
    return ["createimage 1 24 16\nclear #ffffff\ncreatesolidbrush b #%02x4080\nselectbrush b\n"
            "fillellipse %d 1 %d 15\nsavedibimage out%d.bmp\n" % (10 * i, i % 8, 16 + i % 8, i)
            for i in range(n)]


def assert_same(results, expected):
    assert len(results) == len(expected)
    for got, want in zip(results, expected):
        assert sorted(got) == sorted(want)
        for name in want:
            assert np.array_equal(got[name], want[name]), name


def test_scripts_and_their_results_pickle():
    result = kd.render(scripts(1)[0])
    assert_same([pickle.loads(pickle.dumps(result))], [result])


def test_render_many_in_processes_matches_one_process():
    jobs = scripts(6)
    assert_same(kd.render_many(jobs, workers=2), [kd.render(s) for s in jobs])


def test_render_many_on_a_dask_cluster_of_two_workers_matches_one_process():
    distributed = pytest.importorskip("distributed")
    jobs = scripts(20)
    expected = [kd.render(s) for s in jobs]
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None, silence_logs=40) as cluster, \
            distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        results = kd.render_many(jobs + ["createimage 1 4 4\nfillrect\n"], client=client,
                                 errors="collect")
        workers_used = set(client.run(lambda: 1))
    assert_same(results[:-1], expected)
    assert isinstance(results[-1], kd.ScriptError) and results[-1].status == 2
    assert len(workers_used) == 2


def test_the_batch_example_writes_its_pictures(tmp_path):
    import os
    import subprocess
    import sys

    example = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "python",
                           "batch_render.py")
    subprocess.run([sys.executable, example, "--count", "3", "--workers", "1", "--out",
                    str(tmp_path)], check=True, capture_output=True)
    pictures = sorted(os.listdir(tmp_path))
    assert pictures == ["badge000.png", "badge001.png", "badge002.png"]
    assert kd.open(tmp_path / pictures[1]).GetImageWidth() == 96
