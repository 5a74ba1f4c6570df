#!/usr/bin/env python3
"""Builds the fixtures of the report tests and the printer bytes expected from
them, placing every piece of text at the columns the report layouts name.

Run from anywhere: python3 make_expected.py. It rewrites the files beside it.
Nothing here calls the C++ code; see README.md.
"""

import os
import struct
from decimal import ROUND_HALF_UP, Decimal
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_DATE = "12/22/24"
FC, FCD = 2.5, 0.66
STATION = "WESTHOLM STATION"  # the name the driver passes (16 characters)


def f32(x):
    """Rounds a Python float (a double) to single precision."""
    return struct.unpack("f", struct.pack("f", x))[0]


# ---------------------------------------------------------------- fields

def int_field(value, width):
    text = str(value)
    return text.rjust(width) if len(text) <= width else "*" * width


def real_field(value, width, decimals):
    """Fw.d: exact decimal value of the single-precision number, rounded half
    away from zero; no digit before the point below 1; no sign on zero."""
    exact = Decimal(f32(value))
    rounded = exact.copy_abs().quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
    # Guard the fixtures against values that sit on a rounding tie.
    step = Decimal(1).scaleb(-decimals)
    assert abs((exact.copy_abs() / step) % 1 - Decimal("0.5")) > Decimal("1e-4"), value
    text = f"{rounded:.{decimals}f}"
    if text.startswith("0."):
        text = text[1:]
    if exact < 0 and rounded != 0:
        text = "-" + text
    return text.rjust(width) if len(text) <= width else "*" * width


def char_field(text, width):
    return text.rjust(width) if width >= len(text) else text[:width]


# ---------------------------------------------------------------- lines

class Line:
    """A printed line of a known width, filled piece by piece at the columns
    (1-based, inclusive) that the layout tables give."""

    def __init__(self, width):
        self.cells = [None] * width

    def put(self, first, last, text):
        assert len(text) == last - first + 1, (first, last, text)
        for i, ch in enumerate(text):
            assert self.cells[first - 1 + i] is None, ("overlap", first, text)
            self.cells[first - 1 + i] = ch
        return self

    def blanks(self, first, last):
        return self.put(first, last, " " * (last - first + 1))

    def text(self):
        assert None not in self.cells, "column %d not placed" % (self.cells.index(None) + 1)
        return "".join(self.cells)


def record(control, text=""):
    return (control, text)


EMPTY = record(" ")


def device_bytes(records):
    prefix = {" ": "\r\n", "0": "\r\n\n", "1": "\r\n\f\b \r"}
    return "".join(prefix[c] + t for c, t in records).encode("ascii")


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("ascii"))


# ---------------------------------------------------------------- scratch records

def summary_line(y):
    """The 137-column year summary record."""
    parts = [
        int_field(y["index"], 3), y["name"], real_field(y["annual"], 5, 1),
        real_field(y["summer"], 5, 1), y["iso"], y["tregime"],
        "".join(int_field(c, 3) for c in y["counts"]), y["mregime"],
        "".join(int_field(c, 3) for c in y["later"]), y["code"], real_field(y["winter"], 5, 1),
        "".join(int_field(c, 3) for c in y["position"] + y["warm"]), "T",
    ]
    line = "".join(parts)
    assert len(line) == 137
    return line


def calendar_line(year, codes, regime):
    line = int_field(year, 4) + "".join(str(c) for c in codes) + regime
    assert len(line) == 372
    return line


# ---------------------------------------------------------------- summary table

STARS120 = "*" * 120
STARS78 = "*" * 78


def summary_heading(station, fc=FC, fcd=FCD):
    return [
        record("1"),
        record(" ", Line(104).blanks(1, 15)
               .put(16, 65, "DETERMINATION OF SOIL MOISTURE REGIME ACCORDING TO")
               .put(66, 104, " TOLVANIK DORSKEL SYSTEM OF COMPUTATION").text()),
        record(" ", Line(76).blanks(1, 40).put(41, 76, "SMR SOIL MOISTURE REGIME SIMULATOR  ").text()),
        record(" ", Line(99).blanks(1, 19).put(20, 49, "(CORRECTION FOR TEMPERATURE IS")
               .put(50, 53, real_field(fc, 4, 1))
               .put(54, 93, "; SEASONAL AMPLITUDE MODIFIED BY FACTOR ")
               .put(94, 98, real_field(fcd, 5, 2)).put(99, 99, ")").text()),
        EMPTY, EMPTY,
        record(" ", Line(75).blanks(1, 50).put(51, 59, "STATION: ").put(60, 75, station).text()),
        EMPTY,
        record(" ", STARS120),
        # column heading C1 to C6
        record(" ", Line(120).put(1, 1, "*").blanks(2, 13)
               .put(14, 55, "*  MEAN SOIL  * TEMPERATURE *  CUMULATIVE ")
               .put(56, 120, "DAYS MCS    *    MAX.CONSECUTIVE DAYS THAT MCS IS    * MOISTURE *").text()),
        record(" ", Line(120)
               .put(1, 109, "*    YEAR    * TEMPERATURE *   REGIME    *    IN      *   WHEN     "
                            "* MOIST IN SOME PARTS **  DRY   *  MOIST *")
               .blanks(110, 119).put(120, 120, "*").text()),
        record(" ", Line(120).put(1, 1, "*").blanks(2, 13).put(14, 28, "*ANNUAL*SUMMER*").blanks(29, 41)
               .put(42, 120, "*ONE YEAR IS *SOIL TEMP >5* IN ONE    *WHEN SOIL** AFTER  *  AFTER *"
                             "  REGIME  *").text()),
        record(" ", Line(120).put(1, 1, "*").blanks(2, 13).put(14, 14, "*").blanks(15, 20)
               .put(21, 21, "*").blanks(22, 27).put(28, 28, "*").blanks(29, 41)
               .put(42, 109, "*DRY M/D MOI *DRY M/D MOI *  YEAR     *TEMP > 8 ** SUMMER * WINTER *")
               .blanks(110, 119).put(120, 120, "*").text()),
        record(" ", Line(120).put(1, 1, "*").blanks(2, 13).put(14, 14, "*").blanks(15, 20)
               .put(21, 21, "*").blanks(22, 27).put(28, 28, "*").blanks(29, 41).put(42, 42, "*")
               .blanks(43, 54).put(55, 55, "*").blanks(56, 67).put(68, 68, "*").blanks(69, 79)
               .put(80, 80, "*").blanks(81, 89).put(90, 109, "** SOLST. * SOLST. *")
               .blanks(110, 119).put(120, 120, "*").text()),
        record(" ", STARS120),
    ]


def count_grid(line, counts):
    c = counts
    (line.put(43, 45, int_field(c[0], 3)).put(46, 49, int_field(c[1], 4))
     .put(50, 53, int_field(c[2], 4)).put(54, 55, " *")
     .put(56, 58, int_field(c[3], 3)).put(59, 62, int_field(c[4], 4))
     .put(63, 66, int_field(c[5], 4)).put(67, 68, " *").blanks(69, 70)
     .put(71, 74, int_field(c[6], 4)).blanks(75, 79).put(80, 82, "*  ")
     .put(83, 86, int_field(c[7], 4)).blanks(87, 89).put(90, 91, "**").blanks(92, 93)
     .put(94, 97, int_field(c[8], 4)).blanks(98, 99).put(100, 100, "*").blanks(101, 102)
     .put(103, 106, int_field(c[9], 4)).blanks(107, 108).put(109, 109, "*"))
    return line


def year_row(label, y):
    line = (Line(120).put(1, 1, "*").blanks(2, 4).put(5, 8, "19" + int_field(label, 2)).blanks(9, 13)
            .put(14, 14, "*").put(15, 19, real_field(y["annual"], 5, 1)).blanks(20, 21)
            .put(22, 26, real_field(y["summer"], 5, 1)).blanks(27, 27).put(28, 28, "*")
            .put(29, 32, y["iso"]).put(33, 40, y["tregime"]).blanks(41, 41).put(42, 42, "*"))
    count_grid(line, y["counts"])
    return line.blanks(110, 110).put(111, 118, y["mregime"]).put(119, 120, " *").text()


def summary_footer(run_date=RUN_DATE):
    return [
        record(" ", STARS120),
        record(" ", Line(120).put(1, 41, "COMPUTED BY VESTRAL PROGRAM KELVOR3      ").blanks(42, 107)
               .put(108, 112, "DATE ").put(113, 120, run_date).text()),
    ]


def temperature_stats(xs):
    n = len(xs)
    xn = f32(n)
    s = q = 0.0
    for x in xs:
        x = f32(x)
        s = f32(s + x)
        q = f32(q + x * x)
    mean = f32(s / xn)
    var = f32((xn * q - s * s) / ((xn - 1.0) * xn))
    var = max(var, 0.0)
    return mean, f32(var ** 0.5)


def count_stats(counts):
    n = len(counts)
    xn = f32(n)
    s = q = 0.0
    for c in counts:
        x = f32(c)
        s = f32(s + x)
        q = f32(q + x * x)
    mean = f32(s / xn)
    var = max(f32((n * q - s * s) / f32(n * (n - 1))), 0.0)
    sd = f32(var ** 0.5)
    printed_mean = int(mean)
    if printed_mean == 0:
        return 0, 0, 0
    return printed_mean, int(sd), int(f32(sd / mean * 100.0))


def stats_rows(years):
    annual = temperature_stats([y["annual"] for y in years])
    summer = temperature_stats([y["summer"] for y in years])
    stats = [count_stats([y["counts"][k] for y in years]) for k in range(10)]
    rows = []
    for label, which in (("*   MEAN     *", 0), ("* STAND.DEV. *", 1)):
        line = (Line(120).put(1, 14, label).put(15, 19, real_field(annual[which], 5, 1)).blanks(20, 21)
                .put(22, 26, real_field(summer[which], 5, 1)).blanks(27, 27).put(28, 28, "*")
                .blanks(29, 41).put(42, 42, "*"))
        count_grid(line, [s[which] for s in stats])
        rows.append(record(" ", line.blanks(110, 119).put(120, 120, "*").text()))
    line = (Line(120).put(1, 14, "* COEFF.VAR. *").blanks(15, 27).put(28, 28, "*").blanks(29, 41)
            .put(42, 42, "*"))
    count_grid(line, [s[2] for s in stats])
    rows.append(record(" ", line.blanks(110, 119).put(120, 120, "*").text()))
    return rows


def station_regime(freq):
    F = {c + 1: freq[c] for c in range(14)}
    if F[7]:
        return "PERUDIC "
    result = "UNDEFIN."
    a = F[13] and F[1] and not F[2]
    x = F[3] and F[4] and F[11] and F[12] and not a
    u1 = not (F[11] and F[12]) and F[5] and (F[6] or F[2])
    u2 = F[11] and F[12] and F[5] and not F[1] and not (F[3] and F[4])
    u3 = F[11] and F[12] and F[5] and F[1] and F[2] and not (F[3] and F[4])
    u = F[14] and (u1 or u2 or u3)
    d = not F[5] and not (F[11] and F[12] and F[3])
    for holds, name in ((a, "ARIDIC  "), (x, "XERIC   "), (u, "USTIC   "), (d, "UDIC    ")):
        if holds:
            result = name
    return result


def condition_table(years, history, run_date=RUN_DATE):
    n = len(years)
    counts = [sum(1 for _, conds in history if conds[c] == "T") for c in range(14)]
    # The same thresholds as whole-number tests: half of the years, or three fifths.
    frequent = [2 * k >= n for k in counts]
    frequent[2] = 5 * counts[2] >= 3 * n
    frequent[3] = 5 * counts[3] >= 3 * n
    regime = station_regime(frequent)

    def printed(k):
        exact = Fraction(100 * k, n)
        whole = int(exact)
        return whole + 1 if exact - whole > Fraction(1, 2) else whole

    def marks(line, flags):
        line.blanks(10, 10)
        for c in range(14):
            col = 11 + 4 * c
            line.put(col, col, "T" if flags[c] else " ").blanks(col + 1, col + 3)
        return line

    rows = [
        record("1", Line(48).blanks(1, 23).put(24, 32, "STATION :").put(33, 48, years[-1]["name"]).text()),
        EMPTY,
        record(" ", STARS78),
        record(" ", Line(78).put(1, 1, "*").blanks(2, 7).put(8, 8, "*").blanks(9, 24)
               .put(25, 46, "OCCURENCE OF CONDITION").blanks(47, 66).put(67, 78, "* MOISTURE *").text()),
        record(" ", Line(78).put(1, 8, "* YEAR *").blanks(9, 66).put(67, 78, "*          *").text()),
        record(" ", Line(78).put(1, 1, "*").blanks(2, 7)
               .put(8, 56, "*  1   2   3   4   5   6   7   8   9   10  11  12")
               .put(57, 78, "  13  14  *  REGIME  *").text()),
        record(" ", Line(78).put(1, 1, "*").blanks(2, 7).put(8, 8, "*").blanks(9, 66)
               .put(67, 78, "*          *").text()),
        record(" ", STARS78),
    ]
    for (label, conds), y in zip(history, years):
        line = Line(78).put(1, 4, "* 19").put(5, 6, int_field(label, 2)).put(7, 9, " * ")
        marks(line, [ch == "T" for ch in conds])
        rows.append(record(" ", line.put(67, 67, "*").blanks(68, 68).put(69, 76, y["mregime"])
                           .put(77, 78, " *").text()))
    rows.append(record(" ", STARS78))
    line = Line(78).put(1, 8, "* FREQ.*")
    for c in range(14):
        line.put(9 + 4 * c, 12 + 4 * c, int_field(printed(counts[c]), 4))
    rows.append(record(" ", line.put(65, 67, "  *").blanks(68, 77).put(78, 78, "*").text()))
    line = marks(Line(78).put(1, 9, "* COND.* "), frequent)
    rows.append(record(" ", line.put(67, 67, "*").blanks(68, 68).put(69, 76, regime)
                       .put(77, 78, " *").text()))
    rows.append(record(" ", STARS78))
    rows.append(record(" ", Line(78).put(1, 35, "COMPUTED BY VESTRAL PROGRAM KELVOR3").blanks(36, 59)
                       .put(60, 70, "DATE       ").put(71, 78, run_date).text()))
    return rows, regime


def summary_records(station, years, history, run_date=RUN_DATE, fc=FC, fcd=FCD):
    """The summary table and, for two or more years, the condition table of
    one station; also the regime handed on to the calendars."""
    out = summary_heading(station, fc, fcd)
    for (label, _), y in zip(history, years):
        out.append(record(" ", year_row(label, y)))
    regime = years[-1]["mregime"]
    if len(years) >= 2:
        out.append(record(" ", STARS120))
        out += stats_rows(years)
    out += summary_footer(run_date)
    if len(years) >= 2:
        table, regime = condition_table(years, history, run_date)
        out += table
    return out, regime


def station_summary(name, years, history):
    out, regime = summary_records(STATION, years, history)
    write(name + ".scr", "".join(summary_line(y) + "\n" for y in years))
    write(name + ".history", "".join("%d %s\n" % (label, conds) for label, conds in history))
    write(name + ".lpt", device_bytes(out))
    write(name + ".regime", regime + "\n")


def year(index, name, annual, summer, iso, tregime, counts, mregime):
    return dict(index=index, name=name, annual=annual, summer=summer, iso=iso, tregime=tregime,
                counts=counts, mregime=mregime, later=[150, 160, 0, 0, 40, 20, 120, 50, 30, 100],
                code="W042", winter=annual - 4.0, position=[52, 10, 13, 24], warm=[225, 180])


# ---------------------------------------------------------------- calendars

MONTHS = [" JAN", " FEB", " MAR", " APR", " MAY", " JUN", " JUL", " AUG", " SEP", " OCT", " NOV", " DEC"]
DAYS_RULER = "--------->11-------->21------>30"


def page_header(page, station):
    return [
        record("1", Line(71).blanks(1, 65).put(66, 69, "PAGE").put(70, 71, int_field(page, 2)).text()),
        record(" ", Line(56).blanks(1, 15).put(16, 43, "MOISTURE CONDITION CALENDARS")
               .put(44, 56, " ACCORDING TO").text()),
        record(" ", Line(54).blanks(1, 17).put(18, 54, "MATHEMATICAL MODEL OF T.DORSKEL(1972)").text()),
        EMPTY,
        record(" ", Line(46).blanks(1, 26).put(27, 34, "STATION:").put(35, 46, station[:12]).text()),
        EMPTY,
        record(" ", Line(58).blanks(1, 12).put(13, 27, "(1)=COMPL.DRY  ")
               .put(28, 58, "(2)=PARTLY DRY  (3)=COMPL.MOIST").text()),
        EMPTY,
        record(" ", Line(43).put(1, 4, "DAYS").blanks(5, 39).put(40, 43, "DAYS").text()),
        record(" ", Line(71).put(1, 32, DAYS_RULER).blanks(33, 39).put(40, 71, DAYS_RULER).text()),
        record(" ", Line(39).blanks(1, 33).put(34, 39, "MONTHS").text()),
    ]


def digits(codes):
    return "".join(int_field(c, 1) for c in codes)


def month_days(cal, m, first, last):
    return digits(cal["codes"][30 * (m - 1) + first - 1:30 * (m - 1) + last])


def pair_block(a, b):
    rows = [
        record(" ", Line(59).blanks(1, 11).put(12, 18, "YEAR 19").put(19, 20, int_field(a["year"], 2))
               .blanks(21, 50).put(51, 57, "YEAR 19").put(58, 59, int_field(b["year"], 2)).text()),
        record(" ", Line(60).blanks(1, 11).put(12, 12, "(").put(13, 20, a["regime"]).put(21, 21, ")")
               .blanks(22, 50).put(51, 51, "(").put(52, 59, b["regime"]).put(60, 60, ")").text()),
    ]
    for m in range(1, 13):
        line = (Line(72).put(1, 10, month_days(a, m, 1, 10)).blanks(11, 11)
                .put(12, 21, month_days(a, m, 11, 20)).blanks(22, 22)
                .put(23, 32, month_days(a, m, 21, 30)).blanks(33, 33)
                .put(34, 37, MONTHS[m - 1]).blanks(38, 39)
                .put(40, 49, month_days(b, m, 1, 10)).blanks(50, 50)
                .put(51, 60, month_days(b, m, 11, 20)).blanks(61, 61)
                .put(62, 71, month_days(b, m, 21, 30)).blanks(72, 72))
        rows.append(record(" ", line.text()))
    rows.append(record(" "))
    return rows


def single_block(a):
    rows = [
        record(" ", Line(40).blanks(1, 31).put(32, 38, "YEAR 19").put(39, 40, int_field(a["year"], 2)).text()),
        record(" ", Line(41).blanks(1, 31).put(32, 32, "(").put(33, 40, a["regime"]).put(41, 41, ")").text()),
    ]
    for m in range(1, 13):
        line = (Line(53).blanks(1, 14).put(15, 18, MONTHS[m - 1]).blanks(19, 20)
                .put(21, 30, month_days(a, m, 1, 10)).blanks(31, 31)
                .put(32, 41, month_days(a, m, 11, 20)).blanks(42, 42)
                .put(43, 52, month_days(a, m, 21, 30)).blanks(53, 53))
        rows.append(record(" ", line.text()))
    return rows


def calendar_records(station, cals, regime, run_date=RUN_DATE):
    """Pages of six years: pairs (1, 2), (3, 4), (5, 6); an odd last year alone."""
    n = len(cals)
    out = []
    pages = [cals[i:i + 6] for i in range(0, n, 6)]
    for number, page in enumerate(pages, start=1):
        out += page_header(number, station)
        for k in range(0, len(page) - 1, 2):
            out += pair_block(page[k], page[k + 1])
        if number < len(pages):
            out.append(record("0", Line(70).put(1, 32, "COMPUTED BY PROGRAM RQ 18,FEB 00").blanks(33, 58)
                              .put(59, 62, "DATE").put(63, 70, run_date).text()))
        elif len(page) % 2 == 1:
            out += single_block(page[-1])
    out += [
        record("0"),
        record("0", Line(69).blanks(1, 38).put(39, 61, "THE CLASSIFICATION FOR ")
               .put(62, 63, int_field(n, 2)).put(64, 69, " YEARS").text()),
        record(" ", Line(71).blanks(1, 38).put(39, 48, "BETWEEN 19").put(49, 50, int_field(cals[0]["year"], 2))
               .put(51, 57, " AND 19").put(58, 59, int_field(cals[-1]["year"], 2)).put(60, 63, " IS:")
               .put(64, 71, regime).text()),
        EMPTY,
        record(" ", Line(74).put(1, 35, "COMPUTED BY PROGRAM KELVOR3, FEB 00").blanks(36, 61)
               .put(62, 66, "DATE:").put(67, 74, run_date).text()),
    ]
    return out


def calendars(name, cals, regime):
    out = calendar_records(STATION, cals, regime)
    write(name + ".scr", "".join(calendar_line(c["year"], c["codes"], c["regime"]) + "\n" for c in cals))
    write(name + ".lpt", device_bytes(out))
    write(name + ".regime", regime + "\n")


def calendar_year(i):
    """Year i of a made-up station: states 1, 2, 3 in turn, in runs of 5 + 2i
    days, so that no two years and no two neighbouring months look alike."""
    codes = []
    state = 1 + i % 3
    while len(codes) < 360:
        codes += [state] * (5 + 2 * i)
        state = state % 3 + 1
    names = [" UDIC   ", " USTIC  ", "XERIC   ", "PERUDIC ", " ARIDIC ", "UNDEFIN.", " UDIC   "]
    return dict(year=60 + i, codes=codes[:360], regime=names[(i - 1) % len(names)])


# ---------------------------------------------------------------- explanations

EXPLANATIONS = [
    ["Number of cumulative days that MCS is completely dry when",
     "soil temperature is >5 degrees C. This number should be >",
     "1/2 time that soil temperature is above 5. Condition",
     "is used for definition of ARIDIC and should be > 50 %."],
    ["Number of consecutive days that MCS is moist in some",
     "or all parts when soil temperature is >8 degrees C.",
     "Condition is met when this number is > 90. The frequency",
     "should be > 50 % and then eliminates soils from ARIDIC."],
    ["Number of consecutive days that MCS is dry in all parts",
     "during the 4 months that follow the summer solstice.",
     "Condition is met when this number is > 45. The frequency",
     "should be > 60 % for a regime to be XERIC."],
    ["Number of consecutive days that MCS is moist in all parts",
     "during the 4 months that follow the winter solstice.",
     "Condition is met when this number is > 45. The frequency",
     "should be > 60 % for a regime to be XERIC."],
    ["Number of cumulative days that MCS is dry in some",
     "or all parts in one year.",
     "Condition is met when this number is > 90. The frequency",
     "should be > 50 % and is diagnostic for USTIC."],
    ["The number of cumulative days that MCS is moist in some",
     "or all parts is >180 days in one year. The frequency",
     "should be > 50 % and is used for some USTIC regimes."],
    ["All monthly precipitations exceed monthly potential",
     "evapotranspirations. The frequency requirement is set at",
     "50% or higher. The condition is diagnostic for PERUDIC."],
    ["Number of cumulative days that MCS is dry in some",
     "or all parts when soil temperature is >5 degrees C.",
     "Condition is met when this number is > 90. The frequency",
     "should be > 50 % and is diagnostic for USTIC."],
    ["Number of cumulative days that MCS is dry in some",
     "or all parts when soil temperature is >5 degrees C.",
     "Condition is met when this number is < 60% of the time",
     "that the soil temperature is >5 degress C. The frequency",
     "should be > 50 % and is diagnostic for some subgroups",
     "of Alfisols, Inceptisols and Mollisols."],
    ["Number of cumulative days that MCS is completely dry when",
     "soil temperature is >5 degrees C. This number should be >",
     "3/4 time that soil temperature is above 5. Condition",
     "is used for definitions of subgroups of ARIDISOLS and",
     "the frequency should be > 50 %."],
    ["The mean soil temperature is less than 22 degrees C. 50%",
     "or higher is the critical frequency for XERIC."],
    ["The difference between the winter and summer temperatures",
     "is equal or larger than 6 degrees C. The frequency of",
     "occurrence is set at 50% or higher. The condition is",
     "diagnostic for XERIC."],
    ["The number of days that the soil temperature is higher",
     "than 5 or 8 degrees C is greater than zero. It is used ",
     "in the definition of ARIDIC. The frequency is set at 50%",
     "or higher."],
    ["The temperature regime is neither pergelic nor cryic",
     "The condition is required for USTIC with 50% minimum."],
]


def explanation_records():
    out = [
        record("1"),
        record(" ", Line(56).blanks(1, 15).put(16, 56, "EXPLANATIONS OF FREQUENCY COLUMNS NUMBERS").text()),
        record(" ", Line(65).blanks(1, 10)
               .put(11, 65, "DEFINING SOIL CONDITIONS DIAGNOSTIC OF MOISTURE REGIMES").text()),
        EMPTY,
    ]
    for n, lines in enumerate(EXPLANATIONS, start=1):
        title = "CONDITION %d" % n
        out.append(record("1" if n == 8 else "0", " " * 5 + title))
        out.append(EMPTY)
        out += [record(" ", " " * 5 + text) for text in lines]
    assert max(len(t) for _, t in out) == 65
    assert max(len(t) for lines in EXPLANATIONS for t in lines) + 5 == 62
    return out


def explanations():
    write("explanations.lpt", device_bytes(explanation_records()))


def main():
    # One year: no statistics, no condition table; temperatures below 1 and below 0.
    station_summary("summary_one_year", [
        year(1, STATION, -0.4, 0.5, "    ", "CRYIC   ", [12, 40, 308, 0, 25, 200, 348, 180, 0, 120],
             " UDIC   "),
    ], [(71, "F" * 13 + "T")])

    # Two years: columns that show the statistics examples (10 and 11; 0 and 1;
    # all equal) and a condition table whose conditions 3 and 4 stop at 50 %.
    # The last record carries another name: the condition table heads with it.
    station_summary("summary_two_years", [
        year(1, STATION, 15.3, 22.1, " ISO", "THERMIC ", [10, 0, 350, 0, 40, 7, 360, 180, 0, 120],
             " USTIC  "),
        year(2, "WESTHOLM LAST YR", 16.1, 23.5, "    ", "THERMIC ",
             [11, 1, 348, 0, 100, 7, 360, 90, 45, 61], " ARIDIC "),
    ], [(72, "TFTFTTFFFFTTTT"), (73, "TFFTTFFTFFTTTT")])

    cals = [calendar_year(i) for i in range(1, 8)]
    calendars("calendars_1", cals[:1], cals[0]["regime"])
    calendars("calendars_2", cals[:2], "USTIC   ")
    calendars("calendars_7", cals[:7], "XERIC   ")
    explanations()


if __name__ == "__main__":
    main()
