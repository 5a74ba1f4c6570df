#!/usr/bin/python3
"""The map of grid/README.md: a synthetic one-degree world of monthly normals
(360 x 150 cells from 75N to 75S, in WGS 84), written as two ENVI rasters of
12 bands (tas.bin and pr.bin), through smr-grid. Remakes docs/grid-moisture-regimes.png:

    /usr/bin/python3 docs/grid_example.py build/grid/smr-grid [OUTPUT.png]
"""
import array
import math
import os
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 360, 150


def climate(column, row, month):
    """Degrees C and mm of one cell's month: warm at the equator, colder and more
    seasonal towards the poles; wet at the equator and in the mid-latitudes, dry
    in the subtropics; rain in winter or in summer by the longitude."""
    lat = 75.0 - (row + 0.5)
    lon = -180.0 + (column + 0.5)
    summer = math.cos(2 * math.pi * (month - 6.5) / 12) * (1 if lat >= 0 else -1)
    temperature = 27.0 - 0.45 * abs(lat) + (2.0 + 0.3 * abs(lat)) * summer
    wetness = (1.2 * math.exp(-(lat / 9.0) ** 2) + 0.8 * math.exp(-((abs(lat) - 50) / 12.0) ** 2)
               + 0.25 * (1 + math.sin(math.radians(3 * lon))))
    season = 0.8 * math.sin(math.radians(2 * lon)) * summer
    precipitation = max(0.0, 140.0 * wetness * (1 + season))
    return temperature, precipitation


def write_envi(path, values):
    with open(path, "wb") as f:
        array.array("f", values).tofile(f)
    with open(path[:-4] + ".hdr", "w") as f:
        f.write(f"ENVI\nsamples = {WIDTH}\nlines = {HEIGHT}\nbands = 12\nheader offset = 0\n"
                "data type = 4\ninterleave = bsq\nbyte order = 0\n"
                "map info = {Geographic Lat/Lon, 1, 1, -180, 75, 1, 1, WGS-84}\n")


def main():
    program = os.path.abspath(sys.argv[1])
    output = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "docs/grid-moisture-regimes.png")
    with tempfile.TemporaryDirectory() as folder:
        t, p = [], []
        for month in range(12):
            for row in range(HEIGHT):
                for column in range(WIDTH):
                    temperature, precipitation = climate(column, row, month)
                    t.append(temperature)
                    p.append(precipitation)
        write_envi(os.path.join(folder, "tas.bin"), t)
        write_envi(os.path.join(folder, "pr.bin"), p)
        subprocess.run([program, "-t", "tas.bin", "-p", "pr.bin", "-o", "regimes.tif", "--png", output,
                        "--quiet"], cwd=folder, check=True)


if __name__ == "__main__":
    main()
