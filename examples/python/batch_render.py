#!/usr/bin/env python3
"""Renders a batch of drawing scripts in parallel: in local processes, on a Dask cluster
started here, or on a running Dask cluster.

    python3 examples/python/batch_render.py --count 40 --workers 4
    python3 examples/python/batch_render.py --local-cluster 2
    python3 examples/python/batch_render.py --scheduler tcp://scheduler-host:8786

Every worker of a real cluster needs keldraw importable (installed with cmake --install,
or PYTHONPATH naming a build's python/ folder). The images come back as numpy arrays and
are written here as PNG files.
"""
import argparse
import os

import keldraw as kd


def badge_script(i):
    """A small picture that differs with i: a disc, a hatched band and a frame."""
    return f"""createimage 1 96 64
clear #f4f0e8
createsolidbrush disc #{(i * 37) % 256:02x}60{(255 - i * 11) % 256:02x}
selectbrush disc
fillellipse {8 + i % 24} 8 {56 + i % 24} 56
createhatchbrush band {i % 6} #203040 #f4f0e8
selectbrush band
fillrect 0 44 96 52
createpen frame 3 1 #101010 0
selectpen frame
framerect 1 1 95 63
savedibimage badge.png
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=20, help="scripts to render")
    parser.add_argument("--workers", type=int, default=None, help="local processes")
    parser.add_argument("--local-cluster", type=int, metavar="N",
                        help="start a Dask LocalCluster of N worker processes")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--out", default="badges", help="folder for the PNG files")
    args = parser.parse_args()

    scripts = [badge_script(i) for i in range(args.count)]
    if args.scheduler or args.local_cluster:
        from dask.distributed import Client, LocalCluster

        if args.scheduler:
            client = Client(args.scheduler)
        else:
            client = Client(LocalCluster(n_workers=args.local_cluster, threads_per_worker=1))
        with client:
            results = kd.render_many(scripts, client=client)
    else:
        results = kd.render_many(scripts, workers=args.workers)

    os.makedirs(args.out, exist_ok=True)
    for i, saved in enumerate(results):
        pixels = saved["badge.png"]  # (64, 96, 3), blue, green, red
        kd.PKel.from_array(pixels, kd.KD_TYPE_RGB24).save(os.path.join(args.out, f"badge{i:03d}.png"))
    print(f"{len(results)} images in {args.out}/")


if __name__ == "__main__":
    main()
