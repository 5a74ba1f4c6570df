#!/usr/bin/env python3
"""Peak memory of smr-grid against the grid's width, the years and the threads.

    bench/grid_memory.py BUILD_DIR [--widths 2000,20000,200000] [--years 1,10]
                         [--threads 1,4] [--rows 16] [--keep]

For each width W and Y years, two GeoTIFFs of W x ROWS cells and 12 x Y
bands (temperature 15 degrees C and 60 mm every month, deflated, in strips
of one row as GDAL writes them) are made with gdal_create, and smr-grid
simulates them at each thread count, `-o out.tif`. The script prints the
peak resident memory (the child's maxrss) and the wall time of each run.
Memory should grow with the threads and the years, not with the width: the
windows are tiles of a bounded number of cells once a row is too wide.
(Its input strips are still read whole: GDAL's block cache, 8 MB unless
GDAL_CACHEMAX says otherwise, bounds what they keep.)
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time


def make(path, width, rows, bands, value):
    subprocess.run(["gdal_create", "-q", "-of", "GTiff", "-outsize", str(width), str(rows),
                    "-bands", str(bands), "-ot", "Float32", "-burn", str(value),
                    "-a_srs", "EPSG:4326", "-a_ullr", "-180", "60", "180", "50",
                    "-co", "COMPRESS=DEFLATE", "-co", "BLOCKYSIZE=1", path], check=True)


def peak_of(command):
    """Wall seconds and peak resident MB of one child run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.monotonic()
    # A fresh process, so that the peak is this run's alone.
    probe = ("import resource, subprocess, sys; "
             "r = subprocess.run(sys.argv[1:], capture_output=True, text=True); "
             "sys.stderr.write(r.stderr); "
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss); "
             "sys.exit(r.returncode)")
    result = subprocess.run([sys.executable, "-c", probe] + command, capture_output=True,
                            text=True)
    del before
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed: {result.stderr}")
    return time.monotonic() - start, int(result.stdout.split()[-1]) / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--widths", default="2000,20000,200000")
    parser.add_argument("--years", default="1,10")
    parser.add_argument("--threads", default="1,4")
    parser.add_argument("--rows", type=int, default=16)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    program = os.path.join(args.build, "grid", "smr-grid")
    folder = tempfile.mkdtemp(prefix="smr-grid-memory-")
    print(f"{'width':>8} {'years':>5} {'threads':>7} {'cells':>10} {'seconds':>8} {'peak MB':>8}")
    for years in [int(y) for y in args.years.split(",")]:
        for width in [int(w) for w in args.widths.split(",")]:
            t = os.path.join(folder, f"t{width}_{years}.tif")
            p = os.path.join(folder, f"p{width}_{years}.tif")
            make(t, width, args.rows, 12 * years, 15)
            make(p, width, args.rows, 12 * years, 60)
            for threads in [int(n) for n in args.threads.split(",")]:
                out = os.path.join(folder, "out.tif")
                seconds, peak = peak_of([program, "-t", t, "-p", p, "-o", out, "--quiet",
                                         "--threads", str(threads)])
                print(f"{width:>8} {years:>5} {threads:>7} {width * args.rows:>10} "
                      f"{seconds:>8.2f} {peak:>8.1f}", flush=True)
            if not args.keep:
                os.remove(t)
                os.remove(p)
    if not args.keep:
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        os.rmdir(folder)


if __name__ == "__main__":
    main()
