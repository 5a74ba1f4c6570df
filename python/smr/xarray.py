"""smr over xarray Datasets of monthly series or 12-month normals, lazily on dask.

    import smr.xarray
    regimes = smr.xarray.classify(ds, temperature="tas", precipitation="pr")

Every grid cell is one station over the data set's years. On dask-backed
data the result stays lazy (one model run per block, on the block's worker),
so a dask.distributed cluster spreads a run over its machines.
"""

import numpy as np
import xarray as xr

from smr import _common, _grid

# Units as the CF attribute spells them, after lower-casing and joining blanks.
_TEMPERATURE_UNITS = {
    "degc": 0.0, "celsius": 0.0, "°c": 0.0, "deg_c": 0.0, "degrees_c": 0.0,
    "k": -273.15, "kelvin": -273.15, "degk": -273.15,
}
_MILLIMETRES = {"mm", "mm/month", "mm month-1", "mm month^-1"}
_FLUX = {"kg m-2 s-1", "kg m^-2 s^-1", "kg m**-2 s**-1", "kg/m2/s", "kg/m^2/s",
         "mm s-1", "mm/s"}
# Days of the months of the standard calendar's common year, for normals without dates.
_STANDARD_DAYS = np.array([31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31], dtype=np.float64)

_YEARLY_CODES = {"moisture_regime": ("MOISTURE_REGIMES", "soil moisture regime of the year"),
                 "temperature_regime": ("TEMPERATURE_REGIMES", "soil temperature regime")}
_VALUES = {
    "mean_annual_soil_temperature": "mean annual soil temperature",
    "summer_soil_temperature": "mean summer soil temperature",
    "winter_soil_temperature": "mean winter soil temperature",
    "summer_winter_difference": "summer minus winter soil temperature",
}
_FLAGS = {"temperature_regime_iso": "iso variant of the soil temperature regime",
          "all_months_wet": "every month's precipitation reaches its evapotranspiration"}


def _units_key(units):
    return " ".join(str(units).strip().lower().split())


def _variable(ds, name, role):
    if not isinstance(name, str) or name not in ds.data_vars:
        raise ValueError(f"{role}: no variable {name!r} in the data set "
                         f"(variables: {', '.join(map(str, ds.data_vars))})")
    return ds[name]


def _has_dates(da, time):
    # numpy datetimes, or cftime dates (object) for other calendars
    return time in da.coords and (np.issubdtype(da[time].dtype, np.datetime64) or
                                  da[time].dtype == object)


def _month_days(da, time):
    """Days of each step of the time axis in the data set's calendar; for
    normals along a month dimension, of each month of a common year."""
    if _has_dates(da, time):
        return da[time].dt.days_in_month.astype(np.float64)
    if time in da.dims:
        return xr.DataArray(np.tile(_STANDARD_DAYS, da.sizes[time] // 12), dims=[time])
    return xr.DataArray(_STANDARD_DAYS, dims=["month"])


def _in_celsius(da, name):
    units = da.attrs.get("units")
    if units is None:
        return da
    key = _units_key(units)
    if key not in _TEMPERATURE_UNITS:
        raise ValueError(f"{name}: unknown temperature units {units!r} "
                         "(degC, Celsius, °C, deg_C, K, kelvin or degK)")
    offset = _TEMPERATURE_UNITS[key]
    return da if offset == 0.0 else da + offset


def _in_millimetres(da, name, time):
    units = da.attrs.get("units")
    if units is None or _units_key(units) in _MILLIMETRES:
        return da
    if _units_key(units) in _FLUX:
        return da * (_month_days(da, time) * 86400.0)
    raise ValueError(f"{name}: unknown precipitation units {units!r} "
                     "(mm, mm/month, mm month-1 or kg m-2 s-1)")


def _years_by_months(da, name, time):
    """The variable with dimensions year and month in place of its time axis."""
    if time in da.dims:
        steps = da.sizes[time]
        if steps == 0 or steps % 12:
            raise ValueError(f"{name}: {steps} steps along {time!r} are not whole years of "
                             "12 months")
        if _has_dates(da, time):
            months = da[time].dt.month.values
            if not np.array_equal(months, np.tile(np.arange(1, 13), steps // 12)):
                raise ValueError(f"{time}: monthly steps from January to December expected")
        da = da.drop_vars(time, errors="ignore")
        return da.coarsen({time: 12}).construct({time: ("year", "month")})
    if "month" in da.dims and da.sizes["month"] == 12:
        # groupby("time.month") labels the months 1 to 12: they must be in that order.
        if "month" in da.coords and not np.array_equal(np.asarray(da["month"].values),
                                                       np.arange(1, 13)):
            raise ValueError(f"{name}: the 'month' coordinate must run from 1 to 12, "
                             f"got {list(np.asarray(da['month'].values))}")
        return da.drop_vars("month", errors="ignore").expand_dims(year=1)
    raise ValueError(f"{name}: no {time!r} dimension and no 'month' dimension of 12 "
                     f"(dimensions: {', '.join(map(str, da.dims))})")


def _latitude(ds, latitude, cells):
    if latitude is None:
        names = [n for n in ("lat", "latitude") if n in ds.coords or n in ds.data_vars]
        if not names:
            raise ValueError("latitude: the data set has no 'lat' or 'latitude' coordinate; "
                             "give latitude=")
        lat = ds[names[0]]
    elif isinstance(latitude, xr.DataArray):
        lat = latitude
    elif np.ndim(latitude) == 0 and not isinstance(latitude, (str, bytes)):
        lat = xr.DataArray(latitude)
    else:
        raise ValueError("latitude: a number or a DataArray with named dimensions expected")
    extra = [d for d in lat.dims if d not in cells.dims]
    if extra:
        raise ValueError(f"latitude: dimensions {extra} are not cell dimensions of the data")
    try:
        lat = lat.astype(np.float64)
    except (TypeError, ValueError):
        raise ValueError(f"latitude: numbers expected, got dtype {lat.dtype}") from None
    values = np.asarray(lat.values)
    if (~np.isnan(values) & ~((values >= -90) & (values <= 90))).any():
        raise ValueError("latitude: values outside -90 to 90 degrees")
    return xr.broadcast(lat.drop_vars(list(lat.coords)), cells)[0]


def _whc(whc, cells):
    """A DataArray of each cell's WHC on the data set's grid exactly, as
    xarray.align(join="exact") takes it, broadcast to the cells."""
    _common.check_quantities(whc.dtype, "whc")
    extra = [d for d in whc.dims if d not in cells.dims]
    if extra:
        raise ValueError(f"whc: dimensions {extra} are not cell dimensions of the data "
                         f"({', '.join(map(str, cells.dims))})")
    units = whc.attrs.get("units")
    if units is not None and _units_key(units) != "mm":
        raise ValueError(f"whc: units {units!r}, mm expected (convert it first)")
    try:
        xr.align(whc, cells, join="exact")
    except ValueError:
        for dim in whc.dims:
            mine, theirs = whc.indexes.get(dim), cells.indexes.get(dim)
            if whc.sizes[dim] != cells.sizes[dim] or (
                    mine is not None and theirs is not None and not mine.equals(theirs)):
                raise ValueError(f"whc: its {dim!r} coordinate is not the data set's (the grid "
                                 "must be the same exactly; interpolate or reindex the WHC onto "
                                 "it first)") from None
        raise
    try:
        whc = whc.astype(np.float32)
    except (TypeError, ValueError):
        raise ValueError(f"whc: numbers expected, got dtype {whc.dtype}") from None
    return xr.broadcast(whc, cells)[0]


def classify(ds, temperature="tas", precipitation="pr", time="time", latitude=None,
             whc=200.0, fc=2.5, fcd=0.66, threads=None, allow_rechunk=False):
    """The regimes of every cell of a Dataset of monthly series or 12-month normals.

    temperature, precipitation: variable names (units attribute: degC or K;
    mm or kg m-2 s-1; none: degC and mm). time: the time dimension, whole
    years from January, or a 'month' dimension of 12 for normals. latitude:
    taken from a 'lat' or 'latitude' coordinate unless given. Returns a
    Dataset with station_moisture_regime (cells), and per year the regimes,
    soil temperatures and day counts; codes carry CF flag attributes.
    whc (mm): a number, or a DataArray of each cell's on the data set's grid
    exactly (lazy on dask too; NaN, a value not above 0 or infinite leave
    the cell missing, with a MissingWhcWarning), returned as the variable whc.
    """
    if not isinstance(ds, xr.Dataset):
        raise ValueError(f"ds: an xarray Dataset expected, got {type(ds).__name__}")
    per_cell = isinstance(whc, xr.DataArray)
    # Each cell's WHC is checked by the model's rule in its place.
    constants = _common.constants(200.0 if per_cell else whc, fc, fcd)
    threads = _common.thread_count(threads)
    t, p = _variable(ds, temperature, "temperature"), _variable(ds, precipitation, "precipitation")
    # Known before any block is computed, on dask too.
    _common.check_quantities(t.dtype, temperature)
    _common.check_quantities(p.dtype, precipitation)
    t = _in_celsius(t, temperature)
    p = _in_millimetres(p, precipitation, time)
    t = _years_by_months(t, temperature, time)
    p = _years_by_months(p, precipitation, time)
    if t.dims != p.dims or t.shape != p.shape:
        raise ValueError(f"precipitation: dimensions {dict(p.sizes)} differ from temperature's "
                         f"{dict(t.sizes)}")
    cells = t.isel(year=0, month=0, drop=True)
    lat = _latitude(ds, latitude, cells)
    cell_whc = _whc(whc, cells) if per_cell else None
    years = t.sizes["year"]
    chunked = t.chunks is not None or p.chunks is not None
    if chunked:
        for da, name in ((t, temperature), (p, precipitation)):
            chunks = dict(zip(da.dims, da.chunks)) if da.chunks is not None else {}
            if any(len(chunks.get(d, (1,))) > 1 for d in ("year", "month")):
                if not allow_rechunk:
                    raise ValueError(f"{name}: the time axis is in several dask chunks; "
                                     "rechunk it to one chunk or pass allow_rechunk=True")
        t = t.chunk({"year": -1, "month": -1})
        p = p.chunk({"year": -1, "month": -1})
    names = ["station_moisture_regime", "moisture_regime", "temperature_regime",
             "temperature_regime_iso", "all_months_wet"] + list(_VALUES) + list(_common.COUNT_NAMES)
    yearly = [n != "station_moisture_regime" for n in names]

    def block(tb, pb, latb, whcb=None):
        # Core dimensions come last: (*cells, year, month).
        out = _grid.simulate_grid(np.moveaxis(tb, -2, 0), np.moveaxis(pb, -2, 0), latb,
                                  whc=constants[0] if whcb is None else whcb, fc=constants[1],
                                  fcd=constants[2], threads=threads or None)
        return tuple(np.moveaxis(out[n], 0, -1) if y else out[n] for n, y in zip(names, yearly))

    dtypes = [np.int8 if n in ("station_moisture_regime",) or n in _YEARLY_CODES or n in _FLAGS
              else np.float32 for n in names]
    inputs = [t, p, lat] + ([cell_whc] if per_cell else [])
    results = xr.apply_ufunc(
        block, *inputs,
        input_core_dims=[["year", "month"], ["year", "month"]] + [[]] * (len(inputs) - 2),
        output_core_dims=[["year"] if y else [] for y in yearly],
        dask="parallelized", output_dtypes=dtypes,
        dask_gufunc_kwargs={"output_sizes": {"year": years}},
    )
    out = xr.Dataset(dict(zip(names, results)))
    out = out.transpose("year", ...)
    if time in ds.dims and _has_dates(ds, time):
        out = out.assign_coords(year=ds[time].dt.year.values[::12])
    for name in names:
        out[name].attrs.update(_attributes(name))
    out.attrs.update({"fc": constants[1], "fcd": constants[2], "fc_units": "degC",
                      "fcd_units": "1"})
    if per_cell:
        out["whc"] = cell_whc.assign_attrs({"long_name": "water holding capacity",
                                            "units": "mm"})
    else:
        out.attrs.update({"whc": constants[0], "whc_units": "mm"})
    return out


def _attributes(name):
    if name in ("station_moisture_regime",) or name in _YEARLY_CODES:
        table_name, long_name = _YEARLY_CODES.get(name, ("MOISTURE_REGIMES",
                                                         "soil moisture regime of the station"))
        table = getattr(_common, table_name)
        return {"long_name": long_name, "flag_values": np.arange(1, len(table), dtype=np.int8),
                "flag_meanings": " ".join(table[1:]), "missing_value": np.int8(0)}
    if name in _FLAGS:
        return {"long_name": _FLAGS[name], "flag_values": np.array([0, 1], dtype=np.int8),
                "flag_meanings": "false true", "missing_value": np.int8(-1)}
    if name in _VALUES:
        return {"long_name": _VALUES[name], "units": "degC"}
    return {"long_name": name.replace("_", " "), "units": "days"}
