#!/usr/bin/env python3
"""Sets the model with climate::Power against the same model with std::pow.

    bench/power_ab.py BUILD_DIR [--station-years N] [--repeat R] [--cpu C] [--keep]

Everything runs pinned to core C (taskset; default 2), the two builds one
after the other in each of R rounds (default 5), and the medians are
compared:
- bench/model_bench and bench/model_bench_stdpow: BM_FirstYearWithWarmUp,
  BM_LaterYear, and BM_Power and BM_StdPow (the power alone over the
  model's own arguments);
- smr-batch's one-thread --stations run on N station-years (default
  1,000,020 in stations of 30 years) from bench/large_run.py's generator:
  batch/smr-batch against bench/smr-batch-stdpow. The script also says how
  many station rows the two runs print differently.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from large_run import generate  # noqa: E402

BENCHMARKS = ["BM_FirstYearWithWarmUp", "BM_LaterYear", "BM_Power", "BM_StdPow"]


def model_bench(program, cpu):
    """Each benchmark's time (ns) and, for the power, its time per call (ns)."""
    result = subprocess.run(
        ["taskset", "-c", str(cpu), program, "--benchmark_format=json",
         "--benchmark_filter=^(" + "|".join(BENCHMARKS) + ")$"],
        capture_output=True, text=True, check=True)
    times = {}
    for b in json.loads(result.stdout)["benchmarks"]:
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        times[b["name"]] = b["per_call"] * 1e9 if "per_call" in b else b["real_time"] * scale
    return times


def batch_run(program, cpu, source, output):
    start = time.monotonic()
    subprocess.run(["taskset", "-c", str(cpu), program, "--quiet", "--threads", "1",
                    "--stations", output, source], check=True)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--station-years", type=int, default=1_000_020)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=2)
    parser.add_argument("--keep", action="store_true", help="keep the input and outputs")
    args = parser.parse_args()
    builds = {
        "Power": (os.path.join(args.build, "bench", "model_bench"),
                  os.path.join(args.build, "batch", "smr-batch")),
        "std::pow": (os.path.join(args.build, "bench", "model_bench_stdpow"),
                     os.path.join(args.build, "bench", "smr-batch-stdpow")),
    }
    folder = tempfile.mkdtemp(prefix="smr-power-ab-")
    source = os.path.join(folder, "input.dat")
    generate(source, args.station_years, 30, seed=30)
    print(f"core {args.cpu}, load average {os.getloadavg()[0]:.1f} before the runs; "
          f"{args.station_years:,} station-years; medians of {args.repeat} rounds")

    bench = {name: {b: [] for b in BENCHMARKS} for name in builds}
    batch = {name: [] for name in builds}
    for _ in range(args.repeat):
        for name, (bench_program, batch_program) in builds.items():
            for b, t in model_bench(bench_program, args.cpu).items():
                bench[name][b].append(t)
            output = os.path.join(folder, f"stations-{name == 'Power'}.csv")
            batch[name].append(batch_run(batch_program, args.cpu, source, output))

    ours, theirs = "Power", "std::pow"
    print("| what | climate::Power build | std::pow build | ratio |")
    print("|---|---|---|---|")
    for b in BENCHMARKS:
        a, s = statistics.median(bench[ours][b]), statistics.median(bench[theirs][b])
        unit = "ns a call" if b in ("BM_Power", "BM_StdPow") else "ns"
        print(f"| {b} | {a:.1f} {unit} | {s:.1f} {unit} | {a / s:.3f} |")
    a, s = statistics.median(batch[ours]), statistics.median(batch[theirs])
    print(f"| smr-batch --stations, 1 thread | {a:.2f} s | {s:.2f} s | {a / s:.3f} |")
    print("runs: " + "; ".join(f"{name} " + " ".join(f"{t:.2f}" for t in times)
                               for name, times in batch.items()))

    with open(os.path.join(folder, "stations-True.csv")) as f:
        mine = f.readlines()
    with open(os.path.join(folder, "stations-False.csv")) as f:
        other = f.readlines()
    differing = sum(1 for x, y in zip(mine, other) if x != y) + abs(len(mine) - len(other))
    print(f"station rows that differ between the two builds: {differing} of {len(mine)}")
    if not args.keep:
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        os.rmdir(folder)


if __name__ == "__main__":
    main()
