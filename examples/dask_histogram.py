#!/usr/bin/python3
"""Per-band histograms of a MrSID picture on a dask.distributed cluster.

rioxarray reads the picture through the OrvexSID GDAL driver in windows of
1024 x 1024 pixels; each worker process decodes the windows it is given. The
histograms must equal those of one whole-picture decode. Prints the time of the
computation (the cluster's start not included) for each number of workers.

Usage: GDAL_DRIVER_PATH=build/release/gdal examples/dask_histogram.py PICTURE.sid
           [--workers 1 2 4 8] [--chunk 1024]
"""
import argparse
import os
import sys
import time
import warnings

import dask
import dask.array as da
import numpy as np
import rasterio
import rioxarray
from dask.distributed import Client, LocalCluster
from rasterio.errors import NotGeoreferencedWarning

# A picture without georeferencing is fine for a histogram.
warnings.simplefilter("ignore", NotGeoreferencedWarning)


def histograms(picture):
    """One 256-bin histogram per band, as a dask computation."""
    return da.stack([da.bincount(picture[b].data.ravel(), minlength=256)
                     for b in range(picture.shape[0])])


def whole_picture_histograms(path):
    with rasterio.open(path) as dataset:
        pixels = dataset.read()
    return np.stack([np.bincount(pixels[b].ravel(), minlength=256)
                     for b in range(pixels.shape[0])])


def timed_run(path, workers, chunk):
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster):
        # All bands in one chunk: the driver decodes a window once for every band.
        picture = rioxarray.open_rasterio(path, chunks={"band": -1, "y": chunk, "x": chunk},
                                          lock=False, cache=False)
        start = time.perf_counter()
        result = histograms(picture).compute()
        return result, time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("picture")
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4, 8])
    parser.add_argument("--chunk", type=int, default=1024)
    args = parser.parse_args()
    if "GDAL_DRIVER_PATH" not in os.environ:
        sys.exit("set GDAL_DRIVER_PATH to the folder of gdal_OrvexSID.so")

    expected = whole_picture_histograms(args.picture)
    times = {}
    for workers in args.workers:
        result, seconds = timed_run(args.picture, workers, args.chunk)
        if not np.array_equal(result, expected):
            sys.exit(f"{workers} workers: the histograms differ from the whole-picture decode")
        times[workers] = seconds
        print(f"{workers} workers: {seconds:.2f} s "
              f"({times[args.workers[0]] / seconds:.2f} x the first)", flush=True)
    print("histograms equal the whole-picture decode's")


if __name__ == "__main__":
    dask.config.set({"distributed.worker.daemon": False})
    main()
