"""smr.xarray.classify: eager, on dask chunks and on a dask.distributed cluster."""

import numpy as np
import pandas as pd
import pytest

import xarray as xr
import smr  # noqa: E402
import smr.xarray  # noqa: E402

from test_grid import synthetic_grid  # noqa: E402


def dataset(years=3, shape=(4, 5), seed=11, t_units="degC", p_units="mm"):
    t, p, lat = synthetic_grid(years, shape, seed)
    time = pd.date_range("1991-01-01", periods=12 * years, freq="MS")
    dims = ("time", "lat", "lon")
    return xr.Dataset(
        {"tas": (dims, np.moveaxis(t, -1, 1).reshape((12 * years,) + shape), {"units": t_units}),
         "pr": (dims, np.moveaxis(p, -1, 1).reshape((12 * years,) + shape), {"units": p_units})},
        coords={"time": time, "lat": lat[:, 0], "lon": np.arange(shape[1], dtype=float)}), \
        (t, p, lat)


def assert_same(a, b):
    assert list(a.data_vars) == list(b.data_vars)
    for name in a.data_vars:
        np.testing.assert_array_equal(a[name].values, b[name].values, err_msg=name)


def test_eager_classify_equals_simulate_grid():
    ds, (t, p, lat) = dataset()
    out = smr.xarray.classify(ds)
    grid = smr.simulate_grid(t, p, lat)
    assert out["station_moisture_regime"].dims == ("lat", "lon")
    assert out["moisture_regime"].dims == ("year", "lat", "lon")
    assert list(out["year"].values) == [1991, 1992, 1993]
    for name, values in grid.items():
        np.testing.assert_array_equal(out[name].values, values, err_msg=name)
    attrs = out["station_moisture_regime"].attrs
    assert list(attrs["flag_values"]) == list(range(1, 7))
    assert attrs["flag_meanings"].split() == list(smr.MOISTURE_REGIMES[1:])
    assert out.attrs["whc"] == 200.0 and out["days_dry"].attrs["units"] == "days"


def test_normals_along_a_month_dimension_are_one_year():
    ds, (t, p, lat) = dataset(years=1)
    normals = ds.rename({"time": "month"}).drop_vars("month")
    out = smr.xarray.classify(normals)
    grid = smr.simulate_grid(t, p, lat)
    for name, values in grid.items():
        np.testing.assert_array_equal(out[name].values, values, err_msg=name)


def test_dask_chunks_stay_lazy_and_equal_the_eager_result():
    ds, _ = dataset(shape=(6, 5))
    eager = smr.xarray.classify(ds)
    lazy = smr.xarray.classify(ds.chunk({"lat": 2, "lon": 3}))
    assert type(lazy["moisture_regime"].data).__module__.startswith("dask")
    assert_same(lazy.compute(), eager)


def test_a_chunked_time_axis_is_refused_or_rechunked():
    ds, _ = dataset()
    split = ds.chunk({"time": 12})
    with pytest.raises(ValueError, match="tas: the time axis is in several dask chunks"):
        smr.xarray.classify(split)
    assert_same(smr.xarray.classify(split, allow_rechunk=True).compute(), smr.xarray.classify(ds))


def test_a_local_cluster_of_two_worker_processes_gives_the_same_result():
    import distributed
    ds, _ = dataset(shape=(6, 4))
    eager = smr.xarray.classify(ds)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        lazy = smr.xarray.classify(ds.chunk({"lat": 3}))
        done = client.compute(lazy).result()
        assert len(client.scheduler_info()["workers"]) == 2
    assert_same(done, eager)


DAYS_1991 = np.array([31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31], dtype=float)
UNITS = [
    # (variable, units, value given, value in degrees C or mm for each month)
    ("tas", "degC", 12.5, 12.5), ("tas", "Celsius", 12.5, 12.5), ("tas", "°C", 12.5, 12.5),
    ("tas", "deg_C", 12.5, 12.5), ("tas", "K", 285.65, 12.5), ("tas", "kelvin", 273.15, 0.0),
    ("tas", "degK", 263.15, -10.0),
    ("pr", "mm", 40.0, 40.0), ("pr", "mm/month", 40.0, 40.0), ("pr", "mm month-1", 40.0, 40.0),
    ("pr", "kg m-2 s-1", 1e-5, 1e-5 * 86400 * DAYS_1991),
    ("pr", "kg m^-2 s^-1", 2e-5, 2e-5 * 86400 * DAYS_1991),
]


@pytest.mark.parametrize("variable,units,given,expected", UNITS)
def test_units_are_converted(variable, units, given, expected):
    ds, _ = dataset(years=1, shape=(1, 1))
    ds = ds.copy(deep=True)
    ds[variable].values[:] = given
    ds[variable].attrs["units"] = units
    got = smr.xarray._in_celsius(ds.tas, "tas") if variable == "tas" else \
        smr.xarray._in_millimetres(ds.pr, "pr", "time")
    want = np.broadcast_to(np.asarray(expected, dtype=float), (12,))
    np.testing.assert_allclose(got.values[:, 0, 0], want, rtol=1e-6, atol=1e-4)


def as_cf_units(ds, days):
    """The data set in kelvin and kg m-2 s-1, in float64 as CF files often hold them,
    for months of the given lengths in days."""
    seconds = xr.DataArray(np.asarray(days, dtype=np.float64) * 86400.0, dims="time")
    return ds.assign(
        tas=(ds.tas.astype(np.float64) + 273.15).assign_attrs(units="K"),
        pr=(ds.pr.astype(np.float64) / seconds).assign_attrs(units="kg m-2 s-1"))


def test_kelvin_and_flux_inputs_give_the_regimes_of_degrees_and_millimetres():
    # 1991 to 1993: a leap February in the middle.
    ds, (t, p, lat) = dataset(years=3, shape=(6, 5), seed=23)
    days = ds.time.dt.days_in_month.values
    assert list(days[12:24:12]) == [31] and days[13] == 29
    cf = smr.xarray.classify(as_cf_units(ds, days))
    assert_same(cf, smr.xarray.classify(ds))
    grid = smr.simulate_grid(t, p, lat)
    for name, values in grid.items():
        np.testing.assert_array_equal(cf[name].values, values, err_msg=name)
    assert len(np.unique(cf["moisture_regime"].values)) >= 3
    # A February of 28 days where the data set has 29 changes the result.
    wrong = as_cf_units(ds, np.where(days == 29, 28, days))
    assert not np.array_equal(smr.xarray.classify(wrong)["days_moist"].values,
                              cf["days_moist"].values)


LAYOUTS = {
    "monthly series": lambda ds: ds,
    "normals by groupby": lambda ds: ds.groupby("time.month").mean(keep_attrs=True),
    "normals without labels": lambda ds: ds.rename({"time": "month"}).drop_vars("month"),
}
CF_UNITS = [("degC", "mm"), ("K", "kg m-2 s-1"), ("kelvin", "kg m^-2 s^-1"),
            ("degK", "mm month-1")]


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("t_units,p_units", CF_UNITS)
def test_every_layout_in_every_unit_gives_the_regimes_of_degrees_and_millimetres(
        layout, t_units, p_units):
    # One common year (1991), so that its normals are its months.
    ds, _ = dataset(years=1, shape=(5, 4), seed=31)
    seconds = xr.DataArray(DAYS_1991 * 86400.0, dims="time")
    given = ds.assign(
        tas=(ds.tas.astype(np.float64) + (273.15 if t_units != "degC" else 0.0))
        .assign_attrs(units=t_units),
        pr=(ds.pr.astype(np.float64) / (seconds if p_units.startswith("kg") else 1.0))
        .assign_attrs(units=p_units))
    got = smr.xarray.classify(LAYOUTS[layout](given))
    want = smr.xarray.classify(LAYOUTS[layout](ds))
    assert_same(got, want)
    assert_same(got.drop_vars("year", errors="ignore"),
                smr.xarray.classify(ds).drop_vars("year", errors="ignore"))


def test_normals_whose_months_are_out_of_order_are_refused():
    ds, _ = dataset(years=1)
    normals = ds.groupby("time.month").mean().sortby("month", ascending=False)
    with pytest.raises(ValueError, match="'month' coordinate must run from 1 to 12"):
        smr.xarray.classify(normals)


# (calendar, days of each month of its first two years from 2000)
CALENDARS = [
    ("standard", [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,
                  31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]),
    ("noleap", [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31] * 2),
    ("365_day", [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31] * 2),
    ("all_leap", [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31] * 2),
    ("360_day", [30] * 24),
]


def calendar_dataset(calendar, years=2, shape=(4, 3), seed=5):
    import cftime  # noqa: F401  (calendars other than numpy's)
    ds, grid = dataset(years=years, shape=shape, seed=seed)
    time = xr.cftime_range("2000-01-01", periods=12 * years, freq="MS", calendar=calendar)
    return ds.assign_coords(time=time), grid


@pytest.mark.parametrize("calendar,days", CALENDARS)
def test_flux_is_converted_with_the_month_lengths_of_the_calendar(calendar, days):
    ds, _ = calendar_dataset(calendar, shape=(1, 1))
    ds = ds.copy(deep=True)
    ds["pr"].values[:] = 1e-5
    ds["pr"].attrs["units"] = "kg m-2 s-1"
    got = smr.xarray._in_millimetres(ds.pr, "pr", "time").values[:, 0, 0]
    np.testing.assert_allclose(got, 1e-5 * 86400 * np.array(days, dtype=float), rtol=1e-6)


@pytest.mark.parametrize("calendar", ["noleap", "360_day"])
def test_a_non_standard_calendar_runs_end_to_end(calendar):
    ds, (t, p, lat) = calendar_dataset(calendar)
    days = dict(CALENDARS)[calendar]
    out = smr.xarray.classify(as_cf_units(ds, days))
    assert list(out["year"].values) == [2000, 2001]
    grid = smr.simulate_grid(t, p, lat)
    for name, values in grid.items():
        np.testing.assert_array_equal(out[name].values, values, err_msg=name)


def shifted(name, value):
    def change(ds):
        ds = ds.copy()
        ds[name] = ds[name].assign_attrs(units=value)
        return ds
    return change


BAD = [
    (shifted("tas", "fahrenheit"), {}, "tas: unknown temperature units 'fahrenheit'"),
    (shifted("pr", "inches"), {}, "pr: unknown precipitation units 'inches'"),
    (lambda ds: ds.drop_vars("pr"), {}, "precipitation: no variable 'pr'"),
    (lambda ds: ds, {"temperature": "t2m"}, "temperature: no variable 't2m'"),
    (lambda ds: ds.isel(time=slice(0, 30)), {}, "tas: 30 steps along 'time'"),
    (lambda ds: ds.isel(time=slice(1, 25)), {}, "time: monthly steps from January"),
    (lambda ds: ds.rename({"time": "t"}), {}, "no 'time' dimension"),
    (lambda ds: ds.drop_vars("lat"), {}, "latitude: the data set has no 'lat'"),
    (lambda ds: ds, {"latitude": 95.0}, "latitude: values outside -90 to 90"),
    (lambda ds: ds, {"latitude": np.zeros(4)}, "latitude: a number or a DataArray"),
    (lambda ds: ds, {"latitude": xr.DataArray(np.zeros(3), dims="x")},
     "latitude: dimensions ['x'] are not cell dimensions"),
    (lambda ds: ds.to_array(), {}, "ds: an xarray Dataset expected"),
    (lambda ds: ds, {"fcd": 2.0}, "fcd: "),
    (lambda ds: ds, {"fc": -3.0}, "fc: "),
    (lambda ds: ds, {"whc": "big"}, "whc: a number expected"),
    (lambda ds: ds, {"threads": 0}, "threads: "),
    (lambda ds: ds, {"latitude": "north"}, "latitude: a number or a DataArray"),
    (lambda ds: ds, {"latitude": xr.DataArray(np.array(["a"] * 4), dims="lat")},
     "latitude: numbers expected"),
    (lambda ds: ds.assign_coords(lat=ds.lat + 100), {}, "latitude: values outside -90 to 90"),
    (lambda ds: ds.drop_vars("lat").assign_coords(
        latitude=(("lat", "lon"), np.full((4, 5), -91.0))), {},
     "latitude: values outside -90 to 90"),
    (lambda ds: ds.assign(pr=ds.pr.transpose("time", "lon", "lat")), {},
     "precipitation: dimensions"),
    (lambda ds: ds.assign(pr=ds.pr.isel(lon=0, drop=True)), {}, "precipitation: dimensions"),
    (lambda ds: ds.isel(time=slice(0, 11)).rename({"time": "month"}).drop_vars("month"), {},
     "no 'month' dimension of 12"),
    (lambda ds: ds.assign(tas=xr.DataArray(ds.tas.values + 273.15, dims=ds.tas.dims)), {},
     "kelvin given as degrees C?"),
    (lambda ds: ds.assign(pr=ds.pr.assign_attrs(units="mm/day")), {},
     "pr: unknown precipitation units 'mm/day'"),
]


@pytest.mark.parametrize("change,arguments,words", BAD)
def test_bad_input_is_an_error_naming_the_argument(change, arguments, words):
    ds, _ = dataset()
    with pytest.raises(ValueError) as caught:
        smr.xarray.classify(change(ds), **arguments)
    assert words in str(caught.value)


@pytest.mark.parametrize("chunked", [False, True])
@pytest.mark.parametrize("change,words", [
    (lambda ds: ds.assign(tas=ds.tas > 10), "tas: numbers expected, got booleans"),
    (lambda ds: ds.assign(pr=ds.pr + 1j), "pr: numbers expected, got complex numbers"),
])
def test_numbers_of_no_quantity_are_type_errors_before_any_block_runs(change, words, chunked):
    ds, _ = dataset()
    ds = change(ds)
    with pytest.raises(TypeError) as caught:
        smr.xarray.classify(ds.chunk({"lat": 2}) if chunked else ds)
    assert words in str(caught.value)
