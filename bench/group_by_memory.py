#!/usr/bin/env python3
"""Measures the memory smr-batch's --group-by station takes a record.

    bench/group_by_memory.py BUILD_DIR [--records N] [--years-per-station Y]
                             [--threads T] [--keep]

Two CSV inputs are generated, of N/5 and N records (default 1,000,000) in
stations of Y years (default 30), their rows ordered year by year (every station's first year, then every station's
second, ...), as a table sorted by year is: the order --group-by station is
for, in which every record is held until the input ends. Each is run with
`--group-by station --format csv --stations /dev/null` on T threads (default 1), and the
peak resident memory of the two runs gives the bytes a record: the difference
of the peaks over the difference of the records, so that what a run takes
whatever its input (the program, its buffers) drops out. A station's years
are held in vectors that double as they grow, so the figure depends on Y: it
is least just under a power of two (30, 60) and most just over one (33). Station names are of
20 bytes, codes of 8, as in a real network's table.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

def write_input(path, records, years, rng):
    stations = max(1, records // years)
    with open(path, "w", encoding="ascii") as out:
        out.write("station,code,year,latitude,longitude,"
                  + ",".join(f"t{m:02d}" for m in range(1, 13)) + ","
                  + ",".join(f"p{m:02d}" for m in range(1, 13)) + "\n")
        written = 0
        for year in range(years):
            for s in range(stations):
                if written == records:
                    return written
                t = ",".join(f"{rng.uniform(-10, 30):.1f}" for _ in range(12))
                p = ",".join(f"{rng.uniform(0, 200):.1f}" for _ in range(12))
                out.write(f"STATION NUMBER {s:05d},ID{s:06d},{1950 + year},"
                          f"{rng.uniform(-60, 70):.4f},{rng.uniform(-180, 180):.4f},{t},{p}\n")
                written += 1
    return written


def peak_kib(program, path, threads):
    """The peak resident memory of one run, in KiB (ru_maxrss of the child)."""
    process = subprocess.Popen(
        [program, "--quiet", "--group-by", "station", "--threads", str(threads),
         "--format", "csv", "--stations", "/dev/null", path],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    errors = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"smr-batch failed on {path}: {errors}")
    return usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--years-per-station", type=int, default=30)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--keep", action="store_true", help="keep the generated inputs")
    args = parser.parse_args()
    program = os.path.join(args.build, "batch", "smr-batch")
    if not os.access(program, os.X_OK):
        sys.exit(f"no smr-batch in {args.build}/batch")
    rng = random.Random(1)
    folder = tempfile.mkdtemp(prefix="smr-group-by-")
    sizes = [args.records // 5, args.records]
    peaks = []
    for n in sizes:
        path = os.path.join(folder, f"in{n}.csv")
        write_input(path, n, args.years_per_station, rng)
        size = os.path.getsize(path)
        peaks.append(peak_kib(program, path, args.threads))
        print(f"{n:>10,} records ({size / n:.0f} bytes of CSV each): "
              f"peak {peaks[-1] / 1024:,.1f} MiB")
        if not args.keep:
            os.remove(path)
    if not args.keep:
        os.rmdir(folder)
    per_record = (peaks[1] - peaks[0]) * 1024 / (sizes[1] - sizes[0])
    print(f"--group-by station: {per_record:.0f} bytes a record "
          f"({per_record * 1e6 / 2**20:,.0f} MiB a million records), "
          f"{args.years_per_station} years a station, {args.threads} thread(s)")


if __name__ == "__main__":
    main()
