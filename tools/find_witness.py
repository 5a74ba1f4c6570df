#!/usr/bin/env python3
"""Finds a witness for an arithmetic rule of the model: a small climate input
whose printed report from smr changes when that rule is broken.

    python3 tools/find_witness.py build RULE [SCRATCH]
        copies the source tree to SCRATCH (default /tmp/smr-witness-RULE),
        breaks RULE there by the textual edit listed in RULES and builds smr
    python3 tools/find_witness.py search RULE SMR BROKEN_SMR [--seed N] [--batches N]
        runs batches of candidate stations through both programs and writes
        the first station whose report differs, and whose golden stream
        tests/golden/make_golden.py can derive, to tests/golden/RULE.dat
    python3 tools/find_witness.py check RULE BROKEN_SMR
        says whether BROKEN_SMR prints tests/golden/RULE.dat's report unlike
        tests/golden/RULE.lpt (the witness holds)
    python3 tools/find_witness.py prove RULE [SCRATCH]
        runs the golden tests of the broken scratch tree with this tree's
        fixtures: succeeds when only the witness test fails, naming RULE

The edits live only here and in the scratch copy: the committed model keeps
every rule. An edit whose text is missing from the tree stops the build step (each
edit changes every place that holds its text),
so a rule that moves in the code is noticed.
"""

import argparse
import ctypes
import ctypes.util
import itertools
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
GOLDEN = os.path.join(ROOT, "tests", "golden")
sys.path.insert(0, GOLDEN)
sys.path.insert(0, os.path.join(ROOT, "tools"))
import make_golden as mg  # noqa: E402
from make_climate_record import record  # noqa: E402

STATION_HEADING = b"DETERMINATION OF SOIL MOISTURE REGIME"


# ---------------------------------------------------------------- the rules

# Each rule: the file and the (kept, broken) text pairs that break it, and the
# kind of candidate station that can show it.
RULES = {
    "fahrenheit_order": dict(
        why="(F - 32) x (5 / 9), the factor a quotient formed first",
        file="input/station_year.cc",
        edits=[("(degrees - 32.0f) * (5.0f / 9.0f)", "(degrees - 32.0f) * 5.0f / 9.0f")],
        units="E"),
    "heat_index_float": dict(
        crafted=True,
        why="the heat index summed in single precision, in month order",
        file="climate/pet.cc",
        edits=[("float heatIndex = 0.0f;\n  for (const float t : temperature)\n"
                "    if (t > 0.0f) heatIndex += HeatTerm(t);",
                "double wideSum = 0.0;\n  for (const float t : temperature)\n"
                "    if (t > 0.0f) wideSum += HeatTerm(t);\n"
                "  const float heatIndex = static_cast<float>(wideSum);")]),
    "integer_powers": dict(
        crafted=True,
        why="I^2 and I^3 by repeated single-precision multiplication",
        file="climate/pet.cc",
        edits=[("#include <cstddef>\n", "#include <cstddef>\n#include <cmath>\n"),
               ("const float i2 = heatIndex * heatIndex;\n"
                "  const float i3 = heatIndex * heatIndex * heatIndex;",
                "const float i2 = static_cast<float>(std::pow(double{heatIndex}, 2));\n"
                "  const float i3 = static_cast<float>(std::pow(double{heatIndex}, 3));")]),
    "southern_interpolation": dict(
        crafted=True,
        why="the southern factor: difference times minutes, then divided",
        file="climate/pet.cc",
        edits=[("n + (s - n) * static_cast<float>(60 * degrees + minutes) / 300.0f",
                "n + (s - n) * (static_cast<float>(60 * degrees + minutes) / 300.0f)"),
               ("lower + ((upper - lower) * static_cast<float>(num)) / static_cast<float>(den)",
                "lower + (upper - lower) * (static_cast<float>(num) / static_cast<float>(den))")],
        hemisphere="S"),
    "half_month_days": dict(
        aimed=True,
        batch_size=4,  # about one candidate in 2000 can be aimed, and nearly each is a witness
        why="the day of a change, consumed x 15 / total, in double",
        file="moisture/water_balance.cc",
        edits=[("static_cast<std::int32_t>(double{consumed} * 15.0 / double{total_})",
                "static_cast<std::int32_t>(consumed * 15.0f / total_)")]),
    "statistics_double": dict(
        why="sums, squares and variances of the summary table in double, stored in single",
        file="reports/summary_table.cc",
        edits=[("squares = static_cast<float>(double{squares} + double{x} * double{x});",
                "squares = squares + x * x;"),
               ("float variance = static_cast<float>((double{xn} * double{squares} - "
                "double{sum} * double{sum}) /\n                                      "
                "double{pairs});",
                "float variance = (xn * squares - sum * sum) / pairs;"),
               ("float variance = static_cast<float>((double{xn} * double{squares} - "
                "double{sum} * double{sum}) /\n                                      "
                "((double{xn} - 1.0) * double{xn}));",
                "float variance = (xn * squares - sum * sum) / ((xn - 1.0f) * xn);")],
        years=(2, 8)),
    "coefficient_of_variation": dict(
        why="(deviation / mean) x 100 in double, stored in single",
        file="reports/summary_table.cc",
        edits=[("static_cast<float>(double{deviation} / double{mean} * 100.0)",
                "deviation / mean * 100.0f")],
        library=True),
    "power": dict(
        crafted=True,
        why="the correctly rounded power, not the C library's powf",
        file="climate/pet.cc",
        edits=[("#include <cstddef>\n", "#include <cstddef>\n#include <cmath>\n"),
               ("heatIndex += HeatTerm(t)", "heatIndex += std::pow(t / 5.0f, 1.514f)"),
               ("Power(10.0f * t / heatIndex, exponent)", "std::pow(10.0f * t / heatIndex, exponent)")]),
}


def break_rule(rule, scratch):
    """Copies the tree without its builds and applies the rule's edits."""
    if os.path.exists(scratch):
        shutil.rmtree(scratch)
    shutil.copytree(ROOT, scratch, ignore=shutil.ignore_patterns(".git", "build*", "run-demo"))
    path = os.path.join(scratch, RULES[rule]["file"])
    with open(path) as f:
        text = f.read()
    for kept, broken in RULES[rule]["edits"]:
        if kept not in text:
            sys.exit(f"{rule}: {RULES[rule]['file']} no longer holds {kept!r}")
        text = text.replace(kept, broken)
    with open(path, "w") as f:
        f.write(text)
    build = os.path.join(scratch, "build")
    subprocess.run(["cmake", "-S", scratch, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                    "-DSMR_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 2), "--target", "smr"],
                   check=True, stdout=subprocess.DEVNULL)
    print(os.path.join(build, "smr"))


# ---------------------------------------------------------------- candidates

def candidate(rng, rule, name, years=None):
    """One station: a yearly temperature curve and rains with random shifts,
    as a list of 163-column lines."""
    setup = RULES[rule]
    low, high = setup.get("years", (1, 4))
    years = years or rng.randint(low, high)
    hemisphere = setup.get("hemisphere", rng.choice("NS"))
    degrees, minutes = rng.randint(0, 55), rng.randint(0, 59)
    mean, swing = rng.uniform(-5, 28), rng.uniform(0, 15)
    wet = rng.uniform(5, 150)
    season = rng.uniform(-1, 1)
    english = setup.get("units", "M") == "E"
    lines = []
    for year in range(years):
        shift = rng.uniform(-2, 2)
        temps, rains = [], []
        for m in range(12):
            phase = (m - 6.5) / 6.0 * 3.14159
            c = mean + shift - swing * math.cos(phase) * (1 if hemisphere == "N" else -1)
            c += rng.uniform(-1.5, 1.5)
            p = max(0.0, wet * (1 + season * math.cos(phase)) * rng.uniform(0.2, 1.8))
            if english:
                temps.append(round(c * 9 / 5 + 32, 1))
                rains.append(round(min(p / 25.4, 99.9), 1))
            else:
                temps.append(round(c, 1))
                rains.append(round(min(p, 999.9), 1))
        temps = [0.0 if t == 0 else t for t in temps]
        lines.append(record(name, "WIT", degrees, minutes, hemisphere, rains, temps, 60 + year,
                            units=setup.get("units", "M")))
    return lines


# ---------------------------------------------------------------- crafted rains

# A rule of the evapotranspiration (or of the temperatures it reads) moves a
# month's PET by a unit in the last place at most, which the water balance
# almost never shows. The all-months test does: a year wet in every month
# whose one month has a rain read exactly as the PET of one build is PERUDIC
# in that build and UDIC in the other. The candidate PETs come from a copy of
# climate/pet.cc's arithmetic in single precision, kept and broken; only the
# runs of the two builds decide whether the candidate is a witness.

def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


_LIBM = ctypes.CDLL(ctypes.util.find_library("m"))
_LIBM.powf.restype = ctypes.c_float
_LIBM.powf.argtypes = [ctypes.c_float, ctypes.c_float]


def pet_tables():
    """The factor tables and the high-temperature table, read from pet.cc."""
    with open(os.path.join(ROOT, "climate", "pet.cc")) as f:
        text = f.read()

    def block(name):
        start = text.index(name)
        body = text[text.index("=", start):text.index(";", start)]
        return [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", body)]

    high = block("PetHighTemperatureTable =")
    north = block("NorthDayLengthFactors =")
    south = block("SouthDayLengthFactors =")
    return (dict(bounds=[f32(v) for v in high[0::2]], values=[f32(v) for v in high[1::2]],
                 northRows=[int(v) for v in block("NorthLatitudeRows =")],
                 southRows=[int(v) for v in block("SouthLatitudeRows =")],
                 north=[[f32(v) for v in north[12 * k:12 * k + 12]] for k in range(31)],
                 south=[[f32(v) for v in south[12 * k:12 * k + 12]] for k in range(13)]))


def emulated_pet(tables, temps, degrees, minutes, hemisphere, broken):
    """ComputeMonthlyPet in single precision; `broken` names the rule broken."""
    def power(x, y):
        if broken == "power":
            return float(_LIBM.powf(x, y))
        return f32(math.pow(x, y))

    heat = 0.0
    for t in temps:
        if t > 0:
            h = power(f32(t / 5.0), f32(1.514))
            heat = heat + h if broken == "heat_index_float" else f32(heat + h)
    heat = f32(heat)
    if broken == "integer_powers":
        i2, i3 = f32(heat ** 2), f32(heat ** 3)
    else:
        i2, i3 = f32(heat * heat), f32(f32(heat * heat) * heat)
    a = f32(f32(f32(f32(f32(6.75e-7) * i3) - f32(f32(7.71e-5) * i2)) + f32(f32(0.01792) * heat))
            + f32(0.49239))
    lat = f32(degrees + f32(minutes / 60.0))
    pet = []
    for m, t in enumerate(temps):
        if t <= 0:
            u = 0.0
        elif t < 26.5:
            u = f32(16.0 * power(f32(f32(10.0 * t) / heat), a))
        elif t >= 38.0:
            u = 185.0
        else:
            j = 0
            while j + 2 < len(tables["bounds"]) and t >= tables["bounds"][j + 1]:
                j += 1
            u = tables["values"][j]
        if u <= 0:
            pet.append(0.0)
            continue
        if hemisphere == "S":
            rows = tables["southRows"]
            k = sum(1 for r in rows if r <= lat)
            if k == 0:
                n, s = tables["north"][0][m], tables["south"][0][m]
                frac = f32(60 * degrees + minutes)
                if broken == "southern_interpolation":
                    f = f32(n + f32(f32(s - n) * f32(frac / 300.0)))
                else:
                    f = f32(n + f32(f32(f32(s - n) * frac) / 300.0))
            elif k == len(rows):
                f = tables["south"][k - 1][m]
            else:
                lower, upper = tables["south"][k - 1][m], tables["south"][k][m]
                num = f32((degrees - rows[k - 1]) * 60 + minutes)
                den = f32((rows[k] - rows[k - 1]) * 60)
                if broken == "southern_interpolation":
                    f = f32(lower + f32(f32(upper - lower) * f32(num / den)))
                else:
                    f = f32(lower + f32(f32(f32(upper - lower) * num) / den))
        else:
            rows = tables["northRows"]
            f = tables["north"][max(sum(1 for r in rows if r <= lat), 1) - 1][m]
        pet.append(f32(u * f))
    return pet


def decimal_field(value):
    """A five-column text that reads exactly as the float `value`, or None."""
    for decimals in range(4, -1, -1):
        text = "%.*f" % (decimals, value)
        if len(text) <= 5 and f32(float(text)) == value:
            return text.rjust(5)
    return None


def crafted_candidate(rng, rule, name, tables):
    """A one-year station wet in every month but one whose rain reads as that
    month's PET in one build; None when no month allows it."""
    english = RULES[rule].get("units", "M") == "E"
    hemisphere = RULES[rule].get("hemisphere", rng.choice("NS"))
    degrees, minutes = rng.randint(0, 55), rng.randint(0, 59)
    mean, swing = rng.uniform(3, 24), rng.uniform(0, 12)
    fields = []
    for m in range(12):
        c = mean + swing * math.cos((m - 6.5) / 6.0 * math.pi) * (-1 if hemisphere == "N" else 1)
        c += rng.uniform(-1.5, 1.5)
        fields.append(round(c * 9 / 5 + 32, 1) if english else round(c, 1))
    fields = [0.0 if t == 0 else t for t in fields]
    if english:
        kept = [f32(f32(f32(t) - 32.0) * f32(5.0 / 9.0)) for t in fields]
        temps = ([f32(f32(f32(f32(t) - 32.0) * 5.0) / 9.0) for t in fields]
                 if rule == "fahrenheit_order" else kept)
    else:
        kept = temps = [f32(t) for t in fields]
    good = emulated_pet(tables, kept, degrees, minutes, hemisphere, None)
    bad = emulated_pet(tables, temps, degrees, minutes, hemisphere,
                       None if rule == "fahrenheit_order" else rule)
    months = [m for m in range(12) if good[m] != bad[m]]
    rng.shuffle(months)
    for m in months:
        for value in (good[m], bad[m]):
            text = decimal_field(value)
            if text is None:
                continue
            if english:
                rains = [round(max(g, b) / 25.4 * 3 + 2, 1) for g, b in zip(good, bad)]
            else:
                rains = [round(max(g, b) * 3 + 50, 1) for g, b in zip(good, bad)]
            rains = [min(r, 99.9 if english else 999.9) for r in rains]
            if english:
                # In inches the rain is converted: take the month's PET in inches
                # only when it reads back through that conversion exactly.
                inches = f32(value / 25.4)
                text = decimal_field(inches)
                if text is None or f32(f32(float(text)) * f32(25.4)) != value:
                    continue
            line = record(name, "WIT", degrees, minutes, hemisphere, rains, fields, 60,
                          units=RULES[rule].get("units", "M"))
            at = 35 + 5 * m
            return [line[:at] + text + line[at + 5:]]
    return None


# ---------------------------------------------------------------- aimed totals

# The day of a state change within a half-month, consumed x 15 / total,
# differs between double and single precision only when that quotient lies
# below a whole day by less than a float's rounding. A fill from an empty
# profile changes the state when it fills slot 9 and again at slot 25, having
# consumed exactly 9 or 25 slot capacities (3.125 mm at the golden dialogue's
# WTC of 200 mm), so only the half-month's total must be aimed: a float just
# above consumed x 15 / k whose single-precision quotient rounds up to k. Four
# hot dry months empty the profile; May's rain is chosen so that its first
# half-month's net, (P / 2 - PET) / 2 in single precision, is such a total.

SLOT_CAPACITY = 200.0 / 64
AIMED_MONTH = 5


def next_float(x, steps):
    bits = struct.unpack("I", struct.pack("f", x))[0]
    return struct.unpack("f", struct.pack("I", bits + steps))[0]


def day_totals():
    """The totals of a fill from empty whose change at slot 9 or 25 falls a
    day later in single precision than in double."""
    totals = []
    for slot in (9, 25):
        consumed = slot * SLOT_CAPACITY
        for k in range(1, 15):
            near = f32(consumed * 15 / k)
            for step in range(-3, 4):
                total = next_float(near, step)
                if total > consumed and (math.floor(consumed * 15.0 / total)
                                         != math.floor(f32(f32(consumed * 15.0) / total))):
                    totals.append(total)
    return totals


def aimed_candidate(rng, rule, name, tables, totals):
    """A one-year northern station dry and hot from January to April whose
    May rain makes May's first half-month fill one of `totals`; None when no
    rain of one decimal does."""
    degrees, minutes = rng.randint(0, 50), rng.randint(0, 59)
    fields = ([round(rng.uniform(30, 36), 1) for _ in range(4)] + [round(rng.uniform(3, 25), 1)]
              + [round(rng.uniform(5, 28), 1) for _ in range(7)])
    rains = [0.0] * 5 + [round(rng.uniform(0, 150), 1) for _ in range(7)]
    temps = [f32(t) for t in fields]
    pets = emulated_pet(tables, temps, degrees, minutes, "N", None)
    # The aimed total hangs on May's PET to the last bit: keep to years whose
    # PETs no other rule of the evapotranspiration moves, so that the witness
    # answers to its own rule alone.
    if any(emulated_pet(tables, temps, degrees, minutes, "N", other) != pets
           for other in ("heat_index_float", "integer_powers", "power")):
        return None
    pet = pets[AIMED_MONTH - 1]
    for total in totals:
        centre = round(20 * (2 * total + pet))  # P in tenths of a mm
        for tenths in range(centre - 3, centre + 4):
            rain = f32(tenths / 10.0)
            if 0 < tenths <= 9999 and f32(f32(f32(rain / 2.0) - pet) / 2.0) == total:
                rains[AIMED_MONTH - 1] = tenths / 10.0
                return [record(name, "WIT", degrees, minutes, "N", rains, fields, 60)]
    return None


# ---------------------------------------------------------------- year library

# The coefficient of variation of a column of day counts differs between
# double and single precision only for rare columns (for three years, such as
# 0, 28, 85). Years that each end with a full profile (999.9 mm in December)
# are independent of the years before them, so a library of one-year stations
# gives each year's ten counts once, and three library years whose counts in
# one column form such a triple make a candidate station.

COUNT_COLUMNS = ["days dry", "days partly dry", "days moist", "warm days dry",
                 "warm days partly dry", "warm days moist", "moist run in the year",
                 "moist run above 8 C", "dry run after the summer solstice",
                 "moist run after the winter solstice"]


def count_statistics(counts, broken):
    """ComputeCountStatistics's coefficient of variation, or None when the
    mean is below 1; `broken` divides and scales in single precision."""
    n = len(counts)
    total = squares = 0.0
    for c in counts:
        total, squares = f32(total + c), f32(squares + float(c) * c)
    mean = f32(total / n)
    if int(mean) == 0:
        return None
    variance = max(f32((n * squares - total * total) / (n * (n - 1))), 0.0)
    deviation = f32(math.sqrt(variance))
    if broken:
        return int(f32(f32(deviation / mean) * 100.0))
    return int(f32(deviation / mean * 100.0))


def variation_triples():
    """Every three counts of 0 to 360 whose coefficient of variation the two
    precisions print differently."""
    return [c for c in itertools.combinations_with_replacement(range(361), 3)
            if count_statistics(c, False) != count_statistics(c, True)]


def year_counts(part):
    """The ten day counts of the year row of one station's printed part."""
    for line in part.decode("ascii").split("\r\n"):
        if re.match(r"\* +\d{4} +\*", line):
            f = line.split("*")
            return [int(v) for v in f[4].split() + f[5].split() + [f[6], f[7], f[9], f[10]]]
    return None


def library_year(rng, name):
    lines = candidate(rng, "coefficient_of_variation", name, years=1)
    return lines[0][:35 + 5 * 11] + "999.9" + lines[0][35 + 5 * 12:]


def library_search(rule, smr, broken, seed, batches, batch_size):
    rng = random.Random(seed)
    triples = variation_triples()
    years = []
    for batch in range(batches):
        batch_years = [library_year(rng, "L%07d" % (batch * batch_size + i))
                       for i in range(batch_size)]
        parts = per_station(smr, [[y] for y in batch_years])
        years += [(y, year_counts(p)) for y, p in zip(batch_years, parts) if p is not None]
        print(f"library of {len(years)} years", file=sys.stderr)
        for column, title in enumerate(COUNT_COLUMNS):
            having = {}
            for y, counts in years:
                having.setdefault(counts[column], []).append(y)
            for triple in triples:
                if len(set(triple)) < 3 or not all(having.get(v) for v in triple):
                    continue
                picks = [having[v][0] for v in triple]
                station = [rename(y[:155] + "%3d" % (60 + i) + y[158:], rule)
                           for i, y in enumerate(picks)]
                good = run_smr(smr, station)
                if (good is not None and good != run_smr(broken, station)
                        and derived_stream(smr, rule, station) == good):
                    print(f"{title}: {triple}", file=sys.stderr)
                    return station
    return None


def run_smr(smr, lines):
    """smr's printer stream for these input lines, with the golden dialogue;
    None when smr stops with an error."""
    work = tempfile.mkdtemp(prefix="witness-")
    try:
        with open(os.path.join(work, "in.dat"), "w", newline="") as f:
            f.write("".join(l + "\r\n" for l in lines))
        done = subprocess.run([smr], cwd=work, input=mg.DIALOGUE.encode(),
                              stdout=subprocess.DEVNULL).returncode == 0
        if not done:
            return None
        with open(os.path.join(work, "LPT1"), "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(work)


def per_station(smr, stations):
    """Each station's part of the printed stream of one run of them all, cut
    before each summary table; a station on which smr stops (halving the run
    until it is found) gets None."""
    stream = run_smr(smr, [l for s in stations for l in s])
    if stream is not None:
        parts = stream.split(STATION_HEADING)[1:]
        assert len(parts) == len(stations)
        return parts
    if len(stations) == 1:
        return [None]
    half = len(stations) // 2
    return per_station(smr, stations[:half]) + per_station(smr, stations[half:])


def derived_stream(smr, run, lines):
    """The golden stream make_golden.py derives for this station from a run of
    `smr`, or None when it refuses the station (a year too near a rounding
    boundary of the temperature tests)."""
    work = tempfile.mkdtemp(prefix="witness-golden-")
    saved = mg.HERE
    try:
        mg.HERE = work
        with open(os.path.join(work, run + ".dat"), "w", newline="") as f:
            f.write("".join(l + "\r\n" for l in lines))
        mg.capture_run(smr, run)
        try:
            return mg.printer_stream([run])
        except AssertionError:
            return None
    finally:
        mg.HERE = saved
        shutil.rmtree(work)


def shortest_witness(rule, smr, broken, lines):
    """The shortest leading run of years (the later years cannot change the
    earlier ones) whose report still differs and can be derived."""
    for n in range(1, len(lines) + 1):
        part = lines[:n]
        good = run_smr(smr, part)
        if good is None or good == run_smr(broken, part):
            continue
        if derived_stream(smr, rule, part) == good:
            return part
    return None


def search(rule, smr, broken, seed, batches, batch_size):
    batch_size = batch_size or RULES[rule].get("batch_size", 2000)
    if RULES[rule].get("library"):
        return library_search(rule, smr, broken, seed, batches, batch_size)
    rng = random.Random(seed)
    tables = pet_tables() if RULES[rule].get("crafted") or RULES[rule].get("aimed") else None
    totals = day_totals() if RULES[rule].get("aimed") else None
    for batch in range(batches):
        stations = []
        while len(stations) < batch_size:
            name = "W%07d" % (batch * batch_size + len(stations))
            if totals:
                station = aimed_candidate(rng, rule, name, tables, totals)
            elif tables:
                station = crafted_candidate(rng, rule, name, tables)
            else:
                station = candidate(rng, rule, name)
            if station:
                stations.append(station)
        good, bad = per_station(smr, stations), per_station(broken, stations)
        differing = [s for s, g, b in zip(stations, good, bad) if g is not None and g != b]
        years = sum(len(s) for s in stations)
        print(f"batch {batch}: {len(differing)} of {len(stations)} stations ({years} years) differ",
              file=sys.stderr)
        for station in sorted(differing, key=len):
            witness = shortest_witness(rule, smr, broken, [rename(l, rule) for l in station])
            if witness:
                return witness
    return None


def rename(line, rule):
    """The witness's station name: the rule's, cut to 16 columns."""
    return rule.upper().replace("_", " ")[:16].ljust(16) + line[16:]


def check(rule, broken):
    with open(os.path.join(GOLDEN, rule + ".dat"), newline="") as f:
        lines = f.read().split("\r\n")[:-1]
    with open(os.path.join(GOLDEN, rule + ".lpt"), "rb") as f:
        expected = f.read()
    printed = run_smr(broken, lines)
    holds = printed != expected
    print(f"{rule}: the broken build's report {'differs' if holds else 'does NOT differ'}")
    return holds


def prove(rule, scratch):
    """Runs the golden tests in the scratch tree where `rule` is broken, with
    this tree's fixtures: true when the witness test fails and the others pass."""
    for name in os.listdir(GOLDEN):
        shutil.copy(os.path.join(GOLDEN, name), os.path.join(scratch, "tests", "golden"))
    shutil.copy(os.path.join(ROOT, "tests", "golden_test.cc"), os.path.join(scratch, "tests"))
    build = os.path.join(scratch, "build")
    subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 2), "--target",
                    "e2e_test", "smr"], check=True, stdout=subprocess.DEVNULL)
    done = subprocess.run([os.path.join(build, "tests", "e2e_test"), "--gtest_filter=Golden.*",
                           "--gtest_brief=1"], capture_output=True, text=True)
    failed = re.findall(r"^\[  FAILED  \] (Golden\.\w+)", done.stdout, re.M)
    # Each failing witness case names itself in its trace.
    witnesses = set(re.findall(r"golden_test\.cc:\d+: (\w+) guards", done.stdout))
    print(done.stdout)
    if witnesses - {rule}:
        print(f"{rule}: other witnesses fail too: {', '.join(sorted(witnesses - {rule}))}")
    return set(failed) == {"Golden.EachRuleWitnessMatchesItsDerivation"} and witnesses == {rule}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    b = sub.add_parser("build")
    b.add_argument("rule", choices=RULES)
    b.add_argument("scratch", nargs="?")
    s = sub.add_parser("search")
    s.add_argument("rule", choices=RULES)
    s.add_argument("smr")
    s.add_argument("broken")
    s.add_argument("--seed", type=int, default=1)
    s.add_argument("--batches", type=int, default=20)
    s.add_argument("--batch-size", type=int)
    c = sub.add_parser("check")
    c.add_argument("rule", choices=RULES)
    c.add_argument("broken")
    p = sub.add_parser("prove")
    p.add_argument("rule", choices=RULES)
    p.add_argument("scratch", nargs="?")
    args = parser.parse_args()
    if args.command == "build":
        break_rule(args.rule, args.scratch or f"/tmp/smr-witness-{args.rule}")
    elif args.command == "search":
        witness = search(args.rule, os.path.abspath(args.smr), os.path.abspath(args.broken),
                         args.seed, args.batches, args.batch_size)
        if not witness:
            sys.exit(f"{args.rule}: no witness found")
        mg.write(args.rule + ".dat", "".join(l + "\r\n" for l in witness))
        print(f"{args.rule}: {len(witness)} year(s) written to tests/golden/{args.rule}.dat")
    elif args.command == "check":
        sys.exit(0 if check(args.rule, os.path.abspath(args.broken)) else 1)
    else:
        held = prove(args.rule, args.scratch or f"/tmp/smr-witness-{args.rule}")
        print(f"{args.rule}: {'only the witness test fails' if held else 'NOT PROVEN'}")
        sys.exit(0 if held else 1)


if __name__ == "__main__":
    main()
