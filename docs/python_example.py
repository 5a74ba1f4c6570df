#!/usr/bin/python3
"""The worked example of docs/python.md: a synthetic monthly grid in CF units,
its regimes from smr.xarray.classify, and a map of the station moisture
regime drawn with xarray's plotting. Remakes docs/python-example.png:

    PYTHONPATH=build/python /usr/bin/python3 docs/python_example.py [OUTPUT.png]
"""
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402
import xarray as xr  # noqa: E402
from matplotlib.colors import ListedColormap  # noqa: E402

import smr  # noqa: E402
import smr.xarray  # noqa: E402


def synthetic_climate(years=10, seed=1):
    """Ten years of monthly tas (K) and pr (kg m-2 s-1) on a 2-degree grid, sea as NaN."""
    rng = np.random.default_rng(seed)
    lat = np.arange(-59.0, 76.0, 2.0)
    lon = np.arange(-179.0, 180.0, 2.0)
    la, lo = np.meshgrid(lat, lon, indexing="ij")
    month = np.arange(12)
    season = -np.cos(2 * np.pi * (month + 0.5) / 12)  # coldest in January in the north
    # Warm at the equator, and more seasonal towards the poles and inland.
    inland = 0.5 + 0.5 * np.sin(np.radians(lo) * 2 + 0.7) ** 2
    mean = 27 - 0.42 * np.abs(la) - 0.003 * la**2 / 2
    amplitude = np.sign(la) * np.abs(la) / 3.2 * inland
    # Rain: a wet belt at the equator, dry subtropics, wet middle latitudes,
    # drier inland; a summer monsoon where the wave of longitude says so.
    belts = 180 * np.exp(-(la / 12) ** 2) + 70 * np.exp(-((np.abs(la) - 50) / 14) ** 2) + 8
    wet = belts * (1.3 - 0.8 * inland) * (1 + 0.6 * np.cos(np.radians(lo) * 3))
    monsoon = 0.8 * np.clip(np.sin(np.radians(lo) * 3 - 1), 0, None)
    t = mean[..., None] + amplitude[..., None] * season
    p = wet[..., None] * (1 + monsoon[..., None] * np.sign(la)[..., None] * -season)
    t = t[None] + rng.normal(0, 1.0, (years,) + la.shape + (12,))
    p = np.clip(p, 0, None)[None] * rng.gamma(2.0, 0.5, (years,) + la.shape + (12,))
    # Land: a few smooth continents; the sea is missing.
    land = (np.sin(np.radians(lo) * 2) * np.cos(np.radians(la) * 3) +
            0.5 * np.cos(np.radians(lo - 40) * 3) > 0.05)
    t = np.where(land[None, ..., None], t, np.nan)
    p = np.where(land[None, ..., None], p, np.nan)

    time = pd.date_range("2001-01-01", periods=12 * years, freq="MS")
    seconds = xr.DataArray(time.days_in_month.values * 86400.0, dims="time")

    def monthly(values):
        # (years, lat, lon, 12) to (time, lat, lon)
        return np.moveaxis(values, -1, 1).reshape((12 * years,) + la.shape)

    ds = xr.Dataset(
        {"tas": (("time", "lat", "lon"), monthly(t) + 273.15, {"units": "K"}),
         "pr": (("time", "lat", "lon"), monthly(p), {"units": "mm"})},
        coords={"time": time, "lat": lat, "lon": lon})
    ds["pr"] = (ds.pr / seconds).assign_attrs(units="kg m-2 s-1")
    return ds


def draw(regimes, path):
    names = smr.MOISTURE_REGIMES[1:]
    # Sand to navy through teal, grey for undefined: readable in grey-scale
    # and for colour-blind readers.
    colours = ["#e3c16f", "#c9713b", "#a6b85c", "#2a9d8f", "#264d7a", "#9a9a9a"]
    station = regimes.station_moisture_regime
    fig, ax = plt.subplots(figsize=(9, 4.2), dpi=110)
    station.where(station > 0).plot.pcolormesh(
        ax=ax, cmap=ListedColormap(colours), vmin=0.5, vmax=len(names) + 0.5,
        cbar_kwargs={"ticks": range(1, len(names) + 1), "label": ""})
    fig.axes[-1].set_yticklabels(names)
    ax.set_facecolor("#f2f2f2")
    ax.set_title(f"Station soil moisture regime, {regimes.sizes['year']} years of a synthetic "
                 f"grid (whc {regimes.attrs['whc']:g} mm)", fontsize=10)
    ax.set_xlabel("longitude")
    ax.set_ylabel("latitude")
    fig.tight_layout()
    fig.savefig(path)


def main():
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "python-example.png")
    path = sys.argv[1] if len(sys.argv) > 1 else default
    ds = synthetic_climate()
    regimes = smr.xarray.classify(ds, temperature="tas", precipitation="pr")
    codes, counts = np.unique(regimes.station_moisture_regime.values, return_counts=True)
    for code, count in zip(codes, counts):
        print(f"{smr.MOISTURE_REGIMES[code] or 'missing (sea)':14s} {count:6d} cells")
    draw(regimes, path)
    print(f"wrote {path}")


if __name__ == "__main__":
    main()
