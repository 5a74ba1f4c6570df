#!/usr/bin/env python3
"""Generates large climate inputs and times smr-batch end to end.

    bench/large_run.py BUILD_DIR [--station-years N] [--keep]

Two inputs of N station-years each (default 1,000,000): stations of 30 years,
and one-year stations. Each is run at 1 thread and at every core; the script
reports wall time, station-years per second and peak resident memory.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from make_climate_record import record  # noqa: E402

CLIMATES = [
    ([-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3], [40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45]),
    ([10, 11, 13, 15, 19, 23, 26, 26, 23, 18, 14, 11], [95, 80, 70, 45, 25, 8, 2, 5, 30, 80, 110, 115]),
    ([12, 15, 19, 24, 29, 33, 35, 34, 31, 25, 18, 13], [12, 10, 8, 3, 1, 0, 4, 6, 2, 5, 8, 14]),
    ([20, 18, 12, 6, 2, 0, -1, 1, 4, 9, 14, 19], [60, 55, 65, 70, 90, 85, 80, 75, 60, 65, 55, 60]),
    ([26, 26.5, 27, 27, 27.5, 27, 26.5, 26.5, 26, 26, 26, 26], [200, 180, 210, 240, 230, 190, 170, 180, 200, 230, 250, 240]),
]


def generate(path, station_years, years_per_station, seed):
    rng = random.Random(seed)
    with open(path, "w", newline="") as out:
        written = 0
        station = 0
        while written < station_years:
            temps, rain = CLIMATES[station % len(CLIMATES)]
            lat = rng.randint(0, 55)
            hemisphere = "S" if station % 3 == 2 else "N"
            name = f"ST{station:012d}"
            lines = []
            for y in range(min(years_per_station, station_years - written)):
                t = [round(v + rng.uniform(-1.5, 1.5), 1) for v in temps]
                p = [round(max(0.0, v * rng.uniform(0.6, 1.4)), 1) for v in rain]
                lines.append(record(name, "GEN1", lat, rng.randint(0, 59), hemisphere, p, t, 1 + y % 99))
            out.write("\r\n".join(lines) + "\r\n")
            written += len(lines)
            station += 1


def timed(command):
    """Wall time and peak resident memory (KiB) of one run.

    GNU time measures the program itself: the rusage of a child forked from
    this interpreter would count the interpreter's memory from before the exec.
    """
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.monotonic()
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.monotonic() - start
        if result.returncode != 0:
            sys.exit(f"failed: {' '.join(command)}\n{result.stderr.decode(errors='replace')}")
        return elapsed, int(report.read().split()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--station-years", type=int, default=1_000_000)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    program = os.path.join(args.build, "batch", "smr-batch")
    cores = os.cpu_count() or 1
    folder = tempfile.mkdtemp(prefix="smr-bench-")
    print(f"machine: {cores} cores; {args.station_years} station-years per input")
    for years, label in ((30, "stations of 30 years"), (1, "one-year stations")):
        path = os.path.join(folder, f"input-{years}.dat")
        generate(path, args.station_years, years, seed=years)
        for threads in sorted({1, cores}):
            out = os.path.join(folder, "years.csv")
            command = [program, "--quiet", "--threads", str(threads), "--years", out,
                       "--stations", os.path.join(folder, "stations.csv"), path]
            elapsed, peak = timed(command)
            print(f"{label:22s} threads {threads:3d}: {elapsed:7.2f} s, "
                  f"{args.station_years / elapsed:12,.0f} station-years/s, peak RSS {peak / 1024:7.1f} MiB")
            os.remove(out)
        if not args.keep:
            os.remove(path)
    if not args.keep:
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        os.rmdir(folder)


if __name__ == "__main__":
    main()
