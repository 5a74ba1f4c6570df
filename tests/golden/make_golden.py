#!/usr/bin/env python3
"""Builds the golden runs of smr: the climate input files, and the whole printer
stream expected from a run of each with calendars and explanations.

    python3 make_golden.py inputs          writes the *.dat input files (the
                                           witnesses' come from
                                           tools/find_witness.py)
    python3 make_golden.py capture SMR     runs the smr program SMR on each
                                           single-station input alone and keeps
                                           its scratch records (*.store, *.diram)
    python3 make_golden.py                 renders the *.lpt files

Rendering does not use the C++ code. The day counts, temperatures and regime
names of every year are read from the captured scratch records; everything
else is derived here: the fourteen diagnostic conditions of each year from the
record fields, the frequencies and the station regime (make_expected.py), and
every printed line (make_expected.py places each piece at its columns).
See README.md.
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, os.pardir, "reports", "testdata"))
import make_expected as mx  # noqa: E402

# The dialogue of every golden run (golden_test.cc types the same answers).
RUN_DATE = "03/14/87"
FC, FCD = 2.5, 0.66
DIALOGUE = RUN_DATE + "\nY\nin.dat\nout.dat\nY\nY\n"


# ---------------------------------------------------------------- the climates

class Lcg:
    """A fixed pseudo-random sequence, so the inputs never depend on the
    Python version."""

    def __init__(self, seed):
        self.x = seed

    def uniform(self, low, high):
        self.x = (1664525 * self.x + 1013904223) % 2 ** 32
        return low + (high - low) * self.x / 2 ** 32


def climate_years(station):
    """Each year shifts the whole temperature curve and every month by up to
    half a degree more, and scales every month's precipitation by up to
    `precipSpread` either way; then the station's fixed changes apply."""
    rng = Lcg(station["seed"])
    spread, gap = station["tempSpread"], station.get("tempGap", 0.0)
    out = []
    for i in range(1, station["years"] + 1):
        shift = rng.uniform(-spread, spread)
        if gap > 0:  # keep the shift out of (-gap, gap)
            shift = math.copysign(gap + abs(shift) * (spread - gap) / spread, shift)
        temps = [round(t + shift + rng.uniform(-0.5, 0.5), 1) for t in station["temperature"]]
        scale = station.get("scale", {}).get(i, 1.0)
        p_spread = station["precipSpread"]
        precip = [round(p * scale * rng.uniform(1 - p_spread, 1 + p_spread), 1)
                  for p in station["precipitation"]]
        for month, value in station.get("months", {}).get(i, {}).items():
            precip[month - 1] = value
        out.append((precip, temps))
    return out


def f51(value):
    text = "%5.1f" % (value + 0.0)
    assert len(text) == 5 and text != " -0.0", value
    return text


def climate_record(station, precip, temps, year):
    """(A16,A4,2I2,A1,2I2,A1,25F5.1,2I3,2A1), metric."""
    line = "%-16s%-4s%2d%2d%s%2d%2d%s%s" % (
        station["name"], station["code"], station["latitude"][0], station["latitude"][1],
        station["hemisphere"], 10, 30, "E", f51(250.0))
    line += "".join(f51(p) for p in precip) + "".join(f51(t) for t in temps)
    line += "%3d%3d%s " % (year, 0, "M")
    assert len(line) == 163 and len(station["name"]) <= 16
    return line


# Monthly precipitation (mm) and air temperature (degrees C) from January.
# tempGap keeps every year's shift at least that far from the base curve, for
# a station whose base sits on a rounding boundary of the temperature tests;
# scale multiplies one year's precipitation; months replaces single months.
STATIONS = [
    dict(run="tundra_1", name="TUNDRA POINT", code="TUN1", latitude=(50, 0), hemisphere="N",
         precipitation=[15, 12, 14, 18, 25, 35, 45, 50, 40, 30, 22, 18],
         temperature=[-26, -24, -18, -9, 0, 6, 9, 8, 2, -8, -18, -23],
         first=58, years=1, seed=1, tempSpread=0.8, precipSpread=0.3),
    dict(run="rainforest_2", name="EQUATOR FOREST", code="EQF2", latitude=(2, 30), hemisphere="N",
         precipitation=[330, 320, 350, 380, 340, 300, 260, 250, 280, 320, 340, 350],
         temperature=[26.2, 26.4, 26.8, 27, 27, 26.6, 26.2, 26.3, 26.5, 26.7, 26.6, 26.3],
         first=70, years=2, seed=7, tempSpread=0.4, precipSpread=0.45,
         months={2: {8: 60.0}}),  # one dry month: not wet in every month
    dict(run="coast_6", name="OLIVE COAST", code="OLC6", latitude=(38, 15), hemisphere="N",
         precipitation=[105, 90, 70, 50, 28, 9, 2, 4, 22, 65, 95, 115],
         temperature=[9, 10, 12, 14.5, 18, 22, 25, 25, 22, 17.5, 13, 10],
         first=61, years=6, seed=3, tempSpread=1.2, precipSpread=0.6,
         months={2: {6: 90.0, 7: 80.0, 8: 90.0}, 5: {7: 110.0, 8: 95.0, 9: 80.0}}),  # two wet summers
    dict(run="desert_7", name="DUNE SEA BASIN", code="DSB7", latitude=(25, 0), hemisphere="N",
         precipitation=[8, 6, 10, 6, 3, 25, 70, 80, 30, 5, 6, 9],
         temperature=[14, 16.5, 20, 25, 29, 32, 33, 32.5, 30, 25, 19.5, 15],
         first=75, years=7, seed=4, tempSpread=1.0, precipSpread=0.8),
    dict(run="upland_13", name="SOUTHERN UPLAND", code="SUP3", latitude=(42, 30), hemisphere="S",
         precipitation=[28, 24, 45, 85, 95, 100, 105, 100, 90, 70, 50, 34],
         temperature=[11.5, 11, 9, 6, 3, 0.5, 0, 1, 3, 5.5, 8, 10],
         first=66, years=13, seed=5, tempSpread=1.3, precipSpread=0.6),
    dict(run="savanna_30", name="SAVANNA PLATEAU", code="SVP3", latitude=(12, 0), hemisphere="N",
         precipitation=[3, 8, 20, 50, 100, 140, 170, 180, 140, 60, 15, 4],
         temperature=[18.4, 19.9, 21.4, 22.4, 21.4, 19.4, 18.4, 18.2, 18.9, 19.4, 18.9, 17.9],
         first=40, years=30, seed=6, tempSpread=1.4, tempGap=0.6, precipSpread=0.9,
         scale={4: 3.0, 11: 0.15, 19: 2.5}),  # two wet years and a drought
]

# One run of all six: a short station after a long one reads only its own
# records from the scratch files.
ALL_STATIONS = ("all_stations", ["upland_13", "rainforest_2", "savanna_30", "tundra_1", "desert_7",
                                 "coast_6"])


# The rule witnesses: single stations found by tools/find_witness.py, which
# writes their inputs; each prints another report when its rule is broken.
WITNESSES = ["fahrenheit_order", "heat_index_float", "integer_powers", "southern_interpolation",
             "statistics_double", "power", "half_month_days", "coefficient_of_variation"]


def single_runs():
    return [s["run"] for s in STATIONS] + WITNESSES


def input_lines(station):
    return [climate_record(station, p, t, station["first"] + i)
            for i, (p, t) in enumerate(climate_years(station))]


def write_inputs():
    lines = {s["run"]: input_lines(s) for s in STATIONS}
    for run, ls in lines.items():
        write(run + ".dat", "".join(l + "\r\n" for l in ls))
    run, order = ALL_STATIONS
    write(run + ".dat", "".join(l + "\r\n" for r in order for l in lines[r]))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("ascii"))


# ---------------------------------------------------------------- capture

def capture_run(smr, run):
    """Runs one single-station input alone: its scratch files then hold that
    station's records. Stored with LF line ends."""
    work = tempfile.mkdtemp(prefix="golden-")
    try:
        shutil.copy(os.path.join(HERE, run + ".dat"), os.path.join(work, "in.dat"))
        subprocess.run([os.path.abspath(smr)], cwd=work, input=DIALOGUE.encode(),
                       stdout=subprocess.DEVNULL, check=True)
        for scratch, suffix in (("STORE.SCR", ".store"), ("DIRAM.SCR", ".diram")):
            with open(os.path.join(work, scratch), "rb") as f:
                lines = f.read().decode("ascii").splitlines()
            write(run + suffix, "".join(l + "\n" for l in lines))
    finally:
        shutil.rmtree(work)


def capture(smr):
    for run in single_runs():
        capture_run(smr, run)


# ---------------------------------------------------------------- rendering

def read_lines(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read().decode("ascii").splitlines()


def column(line, first, last):
    return line[first - 1:last]


def number(line, first, last):
    return int(column(line, first, last))


def year_summary(line):
    """The fields of a 137-column year summary record that the reports and
    the conditions use."""
    assert len(line) == 137 and line[136] == "T", line
    counts = [number(line, 42 + 3 * k, 44 + 3 * k) for k in range(10)]
    return dict(
        name=column(line, 4, 19), annual=float(column(line, 20, 24)),
        summer=float(column(line, 25, 29)), iso=column(line, 30, 33),
        tregime=column(line, 34, 41), counts=counts, mregime=column(line, 72, 79),
        winter=float(column(line, 114, 118)),
        daysAbove5=number(line, 131, 133), daysAbove8=number(line, 134, 136))


def calendar(line):
    assert len(line) == 372, len(line)
    return dict(year=number(line, 1, 4), codes=[int(c) for c in column(line, 5, 364)],
                regime=column(line, 365, 372))


def conditions(y):
    """The fourteen diagnostic conditions of a year, as a string of T and F.

    The record keeps the temperatures with one decimal, so the temperature
    tests are refused when the rounded values cannot decide them."""
    (days_dry, _, days_moist, warm_dry, warm_partly_dry, _, _, run_above8, dry_after_summer,
     moist_after_winter) = y["counts"]
    d5, d8 = y["daysAbove5"], y["daysAbove8"]
    annual, difference = y["annual"], y["summer"] - y["winter"]
    assert abs(annual - 22.0) > 0.1 + 1e-6, ("mean annual too near 22", y)
    assert abs(difference - 6.0) > 0.2 + 1e-6, ("summer - winter too near 6", y)
    # Only HYPERTH. years reach 22: the name must agree with the rounded value.
    assert (annual < 22.0) == (y["tregime"] != "HYPERTH."), ("name and mean annual differ", y)
    # Pergelic is a mean annual below 0 and cryic names itself, so condition 14
    # is read from the name; a year below 0 named otherwise would hide it.
    assert abs(annual) > 0.1 + 1e-6, ("mean annual too near 0", y)
    assert annual > 0 or y["tregime"] == "PERGELIC", ("below 0 but not named PERGELIC", y)
    held = [
        warm_dry > d5 // 2,
        run_above8 >= 90,
        dry_after_summer >= 45,
        moist_after_winter >= 45,
        360 - days_moist >= 90,
        360 - days_dry > 180,
        y["mregime"] == "PERUDIC ",  # named so exactly when every month was wet
        warm_dry + warm_partly_dry >= 90,
        warm_dry + warm_partly_dry > 6 * d5 // 10,
        warm_dry > 3 * d5 // 4,
        annual < 22.0,
        difference >= 6.0,
        d5 > 0 and d8 > 0,
        y["tregime"] not in ("PERGELIC", "CRYIC   "),
    ]
    return "".join("T" if h else "F" for h in held)


def station_records(run):
    """The printed records of one station: summary table, condition table
    (two or more years) and calendars."""
    inputs = read_lines(run + ".dat")
    name, labels = column(inputs[0], 1, 16), [number(l, 156, 158) for l in inputs]
    years = [year_summary(l) for l in read_lines(run + ".store")]
    cals = [calendar(l) for l in read_lines(run + ".diram")]
    assert len(years) == len(cals) == len(labels) <= 30, run
    assert [c["year"] for c in cals] == labels, run
    assert all(column(l, 1, 16) == name for l in inputs), run
    assert all(y["name"] == name for y in years), run
    history = [(label, conditions(y)) for label, y in zip(labels, years)]
    out, regime = mx.summary_records(name, years, history, RUN_DATE, FC, FCD)
    out += mx.calendar_records(name, cals, regime, RUN_DATE)
    return out


def printer_stream(runs):
    """Every station in input order, the explanation pages, then the line end
    that closing the printer sends."""
    out = []
    for run in runs:
        out += station_records(run)
    out += mx.explanation_records()
    return mx.device_bytes(out) + b"\r\n"


def render():
    for run in single_runs():
        write(run + ".lpt", printer_stream([run]))
    run, order = ALL_STATIONS
    write(run + ".lpt", printer_stream(order))


def main():
    if sys.argv[1:2] == ["inputs"]:
        write_inputs()
    elif sys.argv[1:2] == ["capture"] and len(sys.argv) == 3:
        capture(sys.argv[2])
    elif len(sys.argv) == 1:
        render()
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
