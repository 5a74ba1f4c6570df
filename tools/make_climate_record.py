#!/usr/bin/env python3
"""Writes climate input records in the 163-column layout, for examples and test fixtures.

Usage as a module: record(name, code, lat_deg, lat_min, hemisphere, precipitation, temperature,
year, units='M') returns one line without its line end.
"""


def f51(value):
    text = f"{value:.1f}"
    if len(text) > 5:
        raise ValueError(f"{value} does not fit F5.1")
    return text.rjust(5)


def record(name, code, lat_deg, lat_min, hemisphere, precipitation, temperature, year,
           units="M", lon_deg=0, lon_min=0, lon_letter="E", elevation=0.0):
    assert len(precipitation) == 12 and len(temperature) == 12
    line = (name.ljust(16)[:16] + code.ljust(4)[:4] + f"{lat_deg:2d}{lat_min:2d}" + hemisphere
            + f"{lon_deg:2d}{lon_min:2d}" + lon_letter + f51(elevation)
            + "".join(f51(p) for p in precipitation) + "".join(f51(t) for t in temperature)
            + f"{year:3d}" + "  0" + units + " ")
    assert len(line) == 163, len(line)
    return line


if __name__ == "__main__":
    import sys
    sys.stdout.write(record("EXAMPLE", "X1", 40, 30, "N", [50.0] * 12, [10.0] * 12, 75) + "\r\n")
