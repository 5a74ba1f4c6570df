"""Writes xarray_tas.nc and xarray_pr.nc: CF files as xarray writes them
through netCDF4, one variable each.

Monthly temperature (degC) and precipitation (mm) of thirty years on a
10-degree grid (36 x 18, several of smr-grid's windows) in NETCDF4 (HDF5) format, compressed, with xarray's time
encoding and fill values. Opening its variables, netCDF-C looks for the
quantisation attributes (_QuantizeBitGroomNumberOfSignificantDigits, ...)
that such a file does not have, an HDF5 error that HDF5 prints on every
thread that has not silenced it. Written with Debian's python3-xarray and
python3-netcdf4:

    python3 make_xarray_cf.py FOLDER
"""
import sys

import numpy as np
import pandas as pd
import xarray as xr

lat = np.arange(85.0, -90.0, -10.0)
lon = np.arange(-175.0, 180.0, 10.0)
years = 30
time = pd.date_range("2001-01-01", periods=12 * years, freq="MS") + pd.Timedelta(days=14)
month = (np.arange(12 * years) % 12)[:, None, None]
year = (np.arange(12 * years) // 12)[:, None, None]
row = np.arange(lat.size)[None, :, None]
column = np.arange(lon.size)[None, None, :]
tas = np.round(28.0 - 3.0 * row - 8.0 * np.cos(2 * np.pi * (month + 0.5) / 12) + 0.1 * year
               + 0.0 * column, 1)
pr = np.round(5.0 + 6.0 * (column % 12) + 40.0 * (month % 6 == year % 6) + 0.0 * row, 1)
ds = xr.Dataset(
    {"tas": (("time", "lat", "lon"), tas.astype("float32"), {"units": "degC"}),
     "pr": (("time", "lat", "lon"), pr.astype("float32"), {"units": "mm"})},
    coords={"time": time,
            "lat": ("lat", lat, {"units": "degrees_north", "standard_name": "latitude"}),
            "lon": ("lon", lon, {"units": "degrees_east", "standard_name": "longitude"})})
for name in ("tas", "pr"):
    ds[[name]].to_netcdf(f"{sys.argv[1]}/xarray_{name}.nc", engine="netcdf4", format="NETCDF4",
                         encoding={name: {"zlib": True, "complevel": 9, "shuffle": True}})
