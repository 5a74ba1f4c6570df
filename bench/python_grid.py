#!/usr/bin/python3
"""Times smr.simulate_grid against smr-batch on the same synthetic climate.

    /usr/bin/python3 bench/python_grid.py BUILD_DIR [--cell-years N] [--years Y] [--repeat R]

One climate of N cell-years (default 1,000,000) in cells of Y years (default
25) is made once, as numpy grids and as smr-batch's CSV input with the same
values (quarter degrees and quarter millimetres, so that the text and the
float32 grid hold exactly the same numbers). smr-batch runs end to end with
--years and --stations; simulate_grid is timed in this process from the
arrays. Both run on 1 thread and on every core; the script prints the
median of R runs of each and the ratio grid / batch. It also checks that
every cell's station regime equals smr-batch's for that station.
"""
import argparse
import csv
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd


def climate(years, cells, seed=7):
    """Monthly grids (years, cells, 12) over a band of latitudes, and the latitudes."""
    rng = np.random.default_rng(seed)
    lat = np.round(rng.uniform(-55, 70, cells) * 4) / 4
    season = -np.cos(2 * np.pi * (np.arange(12) + 0.5) / 12)
    base = 27 - 0.45 * np.abs(lat) + rng.normal(0, 3, cells)
    amplitude = np.sign(lat) * np.abs(lat) / 4
    t = base[None, :, None] + amplitude[None, :, None] * season + rng.normal(0, 1.2, (years, cells, 12))
    wetness = rng.uniform(0, 170, cells)
    p = rng.gamma(1.4, 1, (years, cells, 12)) * wetness[None, :, None]
    t = np.round(t * 4) / 4
    p = np.round(p * 4) / 4
    return t.astype(np.float32), p.astype(np.float32), lat


def write_csv(path, t, p, lat):
    """The grids as smr-batch's CSV input: one station per cell, its years in order."""
    years, cells, _ = t.shape
    columns = {"station": np.repeat([f"C{c:07d}" for c in range(cells)], years),
               "year": np.tile(np.arange(1, years + 1), cells),
               "latitude": np.repeat(lat, years)}
    by_cell_t = np.swapaxes(t, 0, 1).reshape(-1, 12)
    by_cell_p = np.swapaxes(p, 0, 1).reshape(-1, 12)
    for m in range(12):
        columns[f"t{m + 1:02d}"] = by_cell_t[:, m].astype(np.float64)
    for m in range(12):
        columns[f"p{m + 1:02d}"] = by_cell_p[:, m].astype(np.float64)
    pd.DataFrame(columns).to_csv(path, index=False, float_format="%.2f")


def time_batch(program, path, folder, threads):
    command = [program, "--quiet", "--threads", str(threads),
               "--years", os.path.join(folder, "years.csv"),
               "--stations", os.path.join(folder, "stations.csv"), path]
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(command)}\n{done.stderr.decode(errors='replace')}")
    return elapsed


def time_grid(smr, t, p, lat, threads):
    start = time.perf_counter()
    out = smr.simulate_grid(t, p, lat, threads=threads)
    return time.perf_counter() - start, out


def check_station_regimes(smr, folder, grid):
    with open(os.path.join(folder, "stations.csv"), newline="") as f:
        rows = list(csv.DictReader(f))
    codes = grid["station_moisture_regime"]
    if len(rows) != len(codes):
        sys.exit(f"smr-batch wrote {len(rows)} stations for {len(codes)} cells")
    for c, row in enumerate(rows):
        if smr.MOISTURE_REGIMES[codes[c]] != row["moisture_regime"]:
            sys.exit(f"cell {c}: {smr.MOISTURE_REGIMES[codes[c]]} where smr-batch has "
                     f"{row['moisture_regime']}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--cell-years", type=int, default=1_000_000)
    parser.add_argument("--years", type=int, default=25)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import smr

    program = os.path.join(args.build, "batch", "smr-batch")
    cells = args.cell_years // args.years
    cores = os.cpu_count() or 1
    t, p, lat = climate(args.years, cells)
    print(f"machine: {cores} cores; {cells} cells of {args.years} years "
          f"= {cells * args.years:,} cell-years; medians of {args.repeat} runs")
    with tempfile.TemporaryDirectory(prefix="smr-grid-bench-") as folder:
        path = os.path.join(folder, "climate.csv")
        write_csv(path, t, p, lat)
        for threads in sorted({1, cores}):
            batch = statistics.median(time_batch(program, path, folder, threads)
                                      for _ in range(args.repeat))
            runs = [time_grid(smr, t, p, lat, threads) for _ in range(args.repeat)]
            grid = statistics.median(seconds for seconds, _ in runs)
            check_station_regimes(smr, folder, runs[-1][1])
            print(f"threads {threads:3d}: smr-batch {batch:6.2f} s, simulate_grid {grid:6.2f} s, "
                  f"ratio {grid / batch:4.2f}")


if __name__ == "__main__":
    main()
