#!/usr/bin/env python3
"""Writes climate/power_tables.h, the tables of climate::Power's fast path.

    tools/make_power_tables.py [OUTPUT]    writes OUTPUT (default climate/power_tables.h)
    tools/make_power_tables.py --check     fails unless the committed file is what it writes

The logarithm's table: x = 2^k m with m in [kOffset, 2 kOffset), kOffset =
0x1.668p-1, and m falls in one of 256 intervals, those that the 8 bits after
the exponent field of bits(x) - bits(kOffset) tell apart (of equal width in
the float's bits). Each has a float r near 1 / (its centre), so that m r - 1
is small and exact, and -log2 r rounded to double. Of the floats near
1 / centre, r is the first whose -log2 r lies within 2^-8 of an ulp of a
double, so that the rounded logarithm is off by at most 2^-60 of itself (the
error bound in climate/power.cc counts on that); the interval holding 1 takes
r = 1 and logarithm 0. The exponential's table: 2^(j / 128) rounded to
double. Every value is computed in decimal with 50 digits and rounded once:
the rounding is exact for the logarithms, as they lie far from a midpoint,
and power_test checks every entry against MPFR.

The script also checks the facts of the intervals that the error bound uses
and prints them.
"""
import decimal
import fractions
import math
import os
import struct
import sys

D = decimal.Decimal
decimal.getcontext().prec = 50
LN2 = D(2).ln()

OFFSET_BITS = 0x3FE6680000000000  # kOffset = 0x1.668p-1 ~ 0.7002 as a double
INTERVAL_BITS = 44  # 256 intervals: the 8 bits of the significand above the low 44
LOG2_ENTRIES = 256
EXP2_ENTRIES = 128
ACCEPTED_ERROR = fractions.Fraction(1, 256)  # of an ulp of the rounded logarithm
MAX_CANDIDATES = 1 << 14


def double_of_bits(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def to_float32(value):
    """value (a Fraction) rounded to the nearest float32, as a Fraction."""
    return fractions.Fraction(struct.unpack("<f", struct.pack("<f", float(value)))[0])


def float32_ulp(value):
    return fractions.Fraction(2) ** (math.frexp(float(value))[1] - 24)


def double_ulp(value):
    return fractions.Fraction(2) ** (math.frexp(value)[1] - 53)


def log2(value):
    """log2 of a Fraction as a Fraction, within 10^-48 of it relatively."""
    exact = (D(value.numerator) / D(value.denominator)).ln() / LN2
    return fractions.Fraction(exact)


def interval(i):
    """The interval [low, high) of significands of index i, as Fractions."""
    low = fractions.Fraction(double_of_bits(OFFSET_BITS + (i << INTERVAL_BITS)))
    high = fractions.Fraction(double_of_bits(OFFSET_BITS + ((i + 1) << INTERVAL_BITS)))
    return low, high


def log2_entry(i):
    """(r, -log2 r rounded to double) for interval i."""
    low, high = interval(i)
    if low <= 1 < high:
        return fractions.Fraction(1), 0.0
    first = to_float32(2 / (low + high))
    step = float32_ulp(first)
    for n in range(MAX_CANDIDATES):
        r = first + (n + 1) // 2 * step * (1 if n % 2 else -1)
        exact = -log2(r)
        rounded = float(exact)  # exact is far from a midpoint when accepted
        if abs(fractions.Fraction(rounded) - exact) <= ACCEPTED_ERROR * double_ulp(rounded):
            return r, rounded
    sys.exit(f"no r for interval {i} within {MAX_CANDIDATES} candidates")


def exp2_entry(j):
    return float(fractions.Fraction((D(j) / EXP2_ENTRIES * LN2).exp()))


def check_intervals(entries, report):
    """The facts of the intervals that the error bound relies on; prints them with `report`."""
    max_z = 0
    t_ratio = 0  # |-log2 r| / min |log2 m| over the intervals without 1 (exponent 0)
    l_ratio = 0  # max |log2 (1 + z)| / min |log2 m|, the same intervals
    for i, (r, _) in enumerate(entries):
        low, high = interval(i)
        last = high - (fractions.Fraction(1, 1 << 24) if high <= 1 else fractions.Fraction(1, 1 << 23))
        z_low, z_high = low * r - 1, last * r - 1
        max_z = max(max_z, abs(z_low), abs(z_high))
        if low <= 1 < high:
            continue
        nearest = low if low > 1 else last  # the end of the interval nearest 1
        min_log = abs(log2(nearest))
        t_ratio = max(t_ratio, abs(log2(r)) / min_log)
        l_ratio = max(l_ratio, max(abs(log2(1 + z_low)), abs(log2(1 + z_high))) / min_log)
    low, _ = interval(0)
    _, high = interval(LOG2_ENTRIES - 1)
    max_log_m = max(abs(log2(low)), abs(log2(high)))
    if report:
        print(f"|z| <= {float(max_z).hex()} ({float(max_z * 512):.5f} * 2^-9); near 1: |T| <= "
              f"{float(t_ratio):.4f} |log2 m|, |log2(1 + z)| <= {float(l_ratio):.4f} |log2 m|; "
              f"|log2 m| <= {float(max_log_m):.5f}", file=sys.stderr)
    # The limits climate/power.cc's error bound is written for.
    assert max_z <= fractions.Fraction(1, 512), max_z
    assert t_ratio <= 2.01 and l_ratio <= 1.01, (t_ratio, l_ratio)
    assert max_log_m <= fractions.Fraction(5145, 10000), max_log_m


def hexf(value):
    """A double as a C++ hexadecimal literal, without trailing zeros."""
    text = value.hex()
    mantissa, exponent = text.split("p")
    if "." in mantissa:
        mantissa = mantissa.rstrip("0").rstrip(".")
    return f"{mantissa}p{exponent}"


def indexed(rows):
    """The rows with their index in a comment, aligned as clang-format aligns them."""
    width = max(len(row) for row in rows) + 2
    return [f"{row.ljust(width)}// {i}" for i, row in enumerate(rows)]


def render(entries, exp2):
    lines = [
        "// Generated by tools/make_power_tables.py: the tables of climate::Power's",
        "// fast path (see that script for how each entry is chosen). Do not edit.",
        "#pragma once",
        "",
        "#include <array>",
        "",
        "namespace smr::climate::power_tables {",
        "",
        "// x = 2^k m with m in [kOffset, 2 kOffset): the interval of m, by the 8",
        "// bits after the exponent field of bits(x) - bits(kOffset), gives a float",
        "// r near 1 / m and -log2 r rounded to nearest.",
        "struct Log2Entry {",
        "  double inverse;",
        "  double minusLog2;",
        "};",
        "",
        "constexpr double kOffset = 0x1.668p-1;",
        f"constexpr std::array<Log2Entry, {LOG2_ENTRIES}> kLog2 = {{{{",
    ]
    lines += indexed([f"    {{{hexf(float(r))}, {hexf(t)}}}," for r, t in entries])
    lines += [
        "}};",
        "",
        f"// 2^(j / {EXP2_ENTRIES}) rounded to nearest.",
        f"constexpr std::array<double, {EXP2_ENTRIES}> kExp2 = {{",
    ]
    lines += indexed([f"    {hexf(e)}," for e in exp2])
    lines += ["};", "", "}  // namespace smr::climate::power_tables", ""]
    return "\n".join(lines)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    default = os.path.join(root, "climate", "power_tables.h")
    check = len(sys.argv) > 1 and sys.argv[1] == "--check"
    output = default if check or len(sys.argv) < 2 else sys.argv[1]
    assert double_of_bits(OFFSET_BITS) == float.fromhex("0x1.668p-1")
    entries = [log2_entry(i) for i in range(LOG2_ENTRIES)]
    check_intervals(entries, report=not check)
    text = render(entries, [exp2_entry(j) for j in range(EXP2_ENTRIES)])
    if check:
        with open(output) as committed:
            if committed.read() != text:
                sys.exit(f"{output} is not what tools/make_power_tables.py writes")
        return
    with open(output, "w") as out:
        out.write(text)


if __name__ == "__main__":
    main()
