#!/usr/bin/env python3
"""Times smr-batch end to end on one large generated input, at several thread counts.

    bench/large_run.py BUILD_DIR [--station-years N] [--years-per-station Y]
                       [--with-years] [--repeat R] [--keep]

One classic input of N station-years (default 10,000,000) in stations of Y
years (default 30) is generated once, then run with `--stations` output (and
`--years` with --with-years) at 1, 2, 4, 8 and every core. The script prints
the 1-thread time, the time on every core and their ratio, then a table of
wall time (median of R runs), station-years per second, speed-up, parallel
efficiency and peak resident memory for each thread count, and the peak
memory of the first 10,000 station-years of the same input at the same thread
counts, and on every core that of the first 1,000,000, which should stay
within 20 % of the 10,000's. It also measures the machine's own ceiling in
the same sitting: N one-thread runs of the same input side by side (N the
cores this process may use), whose throughput against one run alone is the
most any thread count can reach here, and prints the speed-up on every core
as a share of that ceiling (the target: 12x on 15 cores; on another core
count, 80 % of the ceiling). Each of the R rounds runs every thread count and
the ceiling once, so that a load that comes and goes on a shared machine
weighs on all of them alike. Last, it runs
bench/model_bench on the first 30,000 records of the same input (parsing them
as smr-batch does, and simulating them) and sets the 1-thread run's time per
station-year against the sum of the two.
"""
import argparse
import json
import os
import random
import statistics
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
PLACEHOLDER = "@" * 14  # the 14 columns of a station's name, replaced per station
DISTINCT = 997  # different climates of whole stations, reused under new names
SMALL = 10_000
MIDDLE = 1_000_000


def station_text(rng, years, index):
    temps, rain = CLIMATES[index % len(CLIMATES)]
    lat = rng.randint(0, 55)
    minutes = rng.randint(0, 59)
    hemisphere = "S" if index % 3 == 2 else "N"
    lines = []
    for y in range(years):
        t = [round(v + rng.uniform(-1.5, 1.5), 1) for v in temps]
        p = [round(max(0.0, v * rng.uniform(0.6, 1.4)), 1) for v in rain]
        lines.append(record(PLACEHOLDER, "GEN1", lat, minutes, hemisphere, p, t, 1 + y % 99))
    return "\r\n".join(lines) + "\r\n"


def generate(path, station_years, years_per_station, seed):
    """Stations of distinct names; their climates repeat every DISTINCT stations."""
    rng = random.Random(seed)
    full = [station_text(rng, years_per_station, i) for i in range(DISTINCT)]
    with open(path, "w", newline="") as out:
        written = 0
        station = 0
        while written < station_years:
            years = min(years_per_station, station_years - written)
            text = full[station % DISTINCT]
            if years < years_per_station:
                text = text[: years * 165]
            out.write(text.replace(PLACEHOLDER, f"ST{station:012d}"))
            written += years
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


def side_by_side(commands):
    """The wall time from the start of the runs to the end of the last, all at once."""
    start = time.monotonic()
    running = [subprocess.Popen(c, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
               for c in commands]
    for c, process in zip(commands, running):
        _, errors = process.communicate()
        if process.returncode != 0:
            sys.exit(f"failed: {' '.join(c)}\n{errors.decode(errors='replace')}")
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--station-years", type=int, default=10_000_000)
    parser.add_argument("--years-per-station", type=int, default=30)
    parser.add_argument("--with-years", action="store_true", help="write --years as well")
    parser.add_argument("--repeat", type=int, default=3, help="runs per thread count (median)")
    parser.add_argument("--keep", action="store_true", help="keep the input and outputs")
    args = parser.parse_args()
    program = os.path.join(args.build, "batch", "smr-batch")
    # The cores this process may run on, as smr-batch counts them (affinity).
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    counts = sorted({c for c in (1, 2, 4, 8) if c <= cores} | {cores})
    folder = tempfile.mkdtemp(prefix="smr-bench-")
    path = os.path.join(folder, "input.dat")
    small = os.path.join(folder, "small.dat")
    started = time.monotonic()
    generate(path, args.station_years, args.years_per_station, seed=args.years_per_station)
    with open(path, "rb") as whole, open(small, "wb") as part:
        part.write(whole.read(SMALL * 165))
    load = os.getloadavg()[0]
    print(f"machine: {cores} cores, load average {load:.1f} before the runs; input: "
          f"{args.station_years:,} station-years in stations of {args.years_per_station} "
          f"(generated in {time.monotonic() - started:.0f} s); outputs: --stations"
          + (" --years" if args.with_years else "") + f"; median of {args.repeat}")

    def command(threads, source):
        # Named by their input too: the outputs of the whole input are the
        # ones compared.
        name = os.path.splitext(os.path.basename(source))[0]
        outputs = ["--stations", os.path.join(folder, f"stations-{name}-{threads}.csv")]
        if args.with_years:
            outputs += ["--years", os.path.join(folder, f"years-{name}-{threads}.csv")]
        return [program, "--quiet", "--threads", str(threads)] + outputs + [source]

    def ceiling_run():
        return side_by_side([[program, "--quiet", "--threads", "1", "--stations",
                              os.path.join(folder, f"ceiling-{k}.csv")]
                             + (["--years", os.path.join(folder, f"ceiling-years-{k}.csv")]
                                if args.with_years else []) + [path] for k in range(cores)])

    # Each round runs every thread count and the ceiling once, so that a load
    # that comes and goes on a shared machine weighs on all of them alike.
    runs = {threads: [] for threads in counts}
    together_runs = []
    for _ in range(args.repeat):
        for threads in counts:
            runs[threads].append(timed(command(threads, path)))
        together_runs.append(ceiling_run())
    rows = {}
    for threads in counts:
        small_peak = max(timed(command(threads, small))[1] for _ in range(args.repeat))
        rows[threads] = (statistics.median(t for t, _ in runs[threads]),
                         max(m for _, m in runs[threads]), small_peak)
    middle_peak = None
    if args.station_years > MIDDLE:
        middle = os.path.join(folder, "middle.dat")
        with open(path, "rb") as whole, open(middle, "wb") as part:
            part.write(whole.read(MIDDLE * 165))
        middle_peak = max(timed(command(cores, middle))[1] for _ in range(args.repeat))
    reference = open(os.path.join(folder, "stations-input-1.csv"), "rb").read()
    for threads in counts:
        if open(os.path.join(folder, f"stations-input-{threads}.csv"), "rb").read() != reference:
            sys.exit(f"the output at {threads} threads differs from the output at 1 thread")

    one, every = rows[1][0], rows[cores][0]
    print(f"1 thread: {one:.2f} s; {cores} threads: {every:.2f} s; ratio {one / every:.2f}")
    together = statistics.median(together_runs)
    ceiling = cores * one / together
    print(f"ceiling: {cores} one-thread runs side by side took {together:.2f} s against "
          f"{one:.2f} s for one alone: at most {ceiling:.1f}x here; {cores} threads reached "
          f"{one / every:.1f}x, {100 * one / every / ceiling:.0f} % of the ceiling "
          f"(load average {os.getloadavg()[0]:.1f} after the runs)")
    print()
    print("| threads | wall time | station-years/s | speed-up | efficiency | peak RSS "
          f"| peak RSS, first {SMALL:,} station-years |")
    print("|---|---|---|---|---|---|---|")
    for threads in counts:
        elapsed, peak, small_peak = rows[threads]
        print(f"| {threads} | {elapsed:.2f} s | {args.station_years / elapsed:,.0f} "
              f"| {one / elapsed:.2f}× | {100 * one / elapsed / threads:.0f} % "
              f"| {peak / 1024:.1f} MiB | {small_peak / 1024:.1f} MiB |")
    if middle_peak is not None:
        small_peak = rows[cores][2]
        print()
        print(f"peak RSS on {cores} threads: first {SMALL:,} station-years "
              f"{small_peak / 1024:.1f} MiB, first {MIDDLE:,} {middle_peak / 1024:.1f} MiB "
              f"({100 * middle_peak / small_peak - 100:+.0f} %), all {rows[cores][1] / 1024:.1f} MiB")
    bench = os.path.join(args.build, "bench", "model_bench")
    if os.path.exists(bench):
        result = subprocess.run(
            [bench, "--benchmark_filter=BM_Input", "--benchmark_format=json",
             "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
            env=dict(os.environ, SMR_BENCH_INPUT=path), capture_output=True, text=True, check=True)
        rates = {b["run_name"]: b["items_per_second"]
                 for b in json.loads(result.stdout)["benchmarks"] if b["aggregate_name"] == "median"}
        parse = 1e6 / rates["BM_InputParse"]
        simulate = 1e6 / rates["BM_InputSimulate"]
        end_to_end = 1e6 * one / args.station_years
        print()
        print(f"1 thread end to end: {end_to_end:.2f} µs a station-year; model_bench on the first "
              f"30,000 records: parsing {parse:.2f} µs + simulating {simulate:.2f} µs = "
              f"{parse + simulate:.2f} µs; ratio {end_to_end / (parse + simulate):.2f}")
    if not args.keep:
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        os.rmdir(folder)


if __name__ == "__main__":
    main()
