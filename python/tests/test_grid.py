"""smr.simulate_grid: every cell equals the station run of its years."""

import numpy as np
import pandas as pd
import pytest

import smr

YEAR_VALUES = ["mean_annual_soil_temperature", "summer_soil_temperature",
               "winter_soil_temperature", "summer_winter_difference"]


def synthetic_grid(years=3, shape=(4, 5), seed=11):
    """Monthly grids over a latitude band; a warm dry corner and a cold wet one."""
    rng = np.random.default_rng(seed)
    lat = np.linspace(-60, 65, shape[0])[:, None] * np.ones((1, shape[1]))
    months = np.arange(12)
    season = -np.cos(2 * np.pi * (months + 0.5) / 12)
    base = 28 - 0.5 * np.abs(lat)[..., None] + rng.normal(0, 3, shape + (1,))
    amplitude = (np.sign(lat) * np.abs(lat) / 4)[..., None]
    t = base + amplitude * season + rng.normal(0, 1, (years,) + shape + (12,))
    p = rng.gamma(1.3, 1, (years,) + shape + (12,)) * rng.uniform(0, 160, shape + (1,))
    return t.astype(np.float32), p.astype(np.float32), lat


def cell_climate(t, p, lat, index):
    """One cell's years as a climate frame (metric, named by nothing in particular)."""
    rows = []
    for y in range(t.shape[0]):
        row = {"station": "cell", "year": y + 1, "latitude": lat[index]}
        row.update({f"t{m + 1:02d}": t[(y,) + index + (m,)] for m in range(12)})
        row.update({f"p{m + 1:02d}": p[(y,) + index + (m,)] for m in range(12)})
        rows.append(row)
    return pd.DataFrame(rows)


def code_of(name, table):
    return 0 if pd.isna(name) else table.index(name)


def assert_cell_is_station_run(grid, t, p, lat, index):
    run = smr.simulate(cell_climate(t, p, lat, index), threads=1)
    station = run.stations.iloc[0]
    assert grid["station_moisture_regime"][index] == \
        code_of(station["moisture_regime"], smr.MOISTURE_REGIMES), index
    for y, year in run.years.iterrows():
        at = (y,) + index
        assert grid["moisture_regime"][at] == code_of(year["moisture_regime"],
                                                      smr.MOISTURE_REGIMES), at
        assert grid["temperature_regime"][at] == code_of(year["temperature_regime"],
                                                         smr.TEMPERATURE_REGIMES), at
        assert grid["temperature_regime_iso"][at] == int(year["temperature_regime_iso"]), at
        assert grid["all_months_wet"][at] == int(year["all_months_wet"]), at
        for name in YEAR_VALUES:
            assert grid[name][at] == year[name], (name, at)
        for name in smr.COUNT_NAMES:
            assert grid[name][at] == year[name], (name, at)


def test_every_cell_equals_its_station_run():
    t, p, lat = synthetic_grid()
    grid = smr.simulate_grid(t, p, lat, threads=3)
    seen = set()
    for index in np.ndindex(lat.shape):
        assert_cell_is_station_run(grid, t, p, lat, index)
        seen.add(int(grid["station_moisture_regime"][index]))
    assert len(seen) >= 3, f"the grid reaches only the regimes {seen}"


def test_shapes_and_dtypes():
    t, p, lat = synthetic_grid(years=2, shape=(3, 4))
    grid = smr.simulate_grid(t, p, lat)
    assert grid["station_moisture_regime"].shape == (3, 4)
    assert grid["station_moisture_regime"].dtype == np.int8
    for name in ["moisture_regime", "temperature_regime", "temperature_regime_iso",
                 "all_months_wet"]:
        assert grid[name].shape == (2, 3, 4) and grid[name].dtype == np.int8, name
    for name in YEAR_VALUES + list(smr.COUNT_NAMES):
        assert grid[name].shape == (2, 3, 4) and grid[name].dtype == np.float32, name


@pytest.mark.parametrize("missing", [
    lambda t, p, lat: t.__setitem__((1, 2, 3, 5), np.nan),   # one month of one year
    lambda t, p, lat: p.__setitem__((0, 0, 0, 0), np.nan),
    lambda t, p, lat: lat.__setitem__((2, 3), np.nan),
])
def test_nan_cells_come_back_missing_and_leave_the_others_alone(missing):
    t, p, lat = synthetic_grid()
    whole = smr.simulate_grid(t, p, lat)
    missing(t, p, lat)
    gap = np.isnan(t).any(axis=(0, 3)) | np.isnan(p).any(axis=(0, 3)) | np.isnan(lat)
    assert gap.sum() == 1
    grid = smr.simulate_grid(t, p, lat)
    assert (grid["station_moisture_regime"][gap] == 0).all()
    for name in ["moisture_regime", "temperature_regime"]:
        assert (grid[name][:, gap] == 0).all(), name
    for name in ["temperature_regime_iso", "all_months_wet"]:
        assert (grid[name][:, gap] == -1).all(), name
    for name in YEAR_VALUES + list(smr.COUNT_NAMES):
        assert np.isnan(grid[name][:, gap]).all(), name
    for name, values in whole.items():
        cells = ~gap if values.shape == gap.shape else (slice(None), ~gap)
        np.testing.assert_array_equal(grid[name][cells], values[cells], err_msg=name)


def test_cell_axes_and_threads_do_not_change_the_values():
    t, p, lat = synthetic_grid(shape=(4, 6))
    grid = smr.simulate_grid(t, p, lat, threads=1)
    flat = smr.simulate_grid(t.reshape(3, 24, 12), p.reshape(3, 24, 12), lat.reshape(24),
                             threads=7)
    for name, values in grid.items():
        np.testing.assert_array_equal(flat[name].reshape(values.shape), values, err_msg=name)
    # A latitude per row, of length 1 along the other axis, is the same grid.
    rows = smr.simulate_grid(t, p, lat[:, :1])
    for name, values in grid.items():
        np.testing.assert_array_equal(rows[name], values, err_msg=name)


def test_constants_reach_the_model():
    t, p, lat = synthetic_grid()
    default = smr.simulate_grid(t, p, lat)
    small = smr.simulate_grid(t, p, lat, whc=50.0)
    assert not np.array_equal(default["days_dry"], small["days_dry"])
    index = (1, 2)
    run = smr.simulate(cell_climate(t, p, lat, index), whc=50.0)
    assert small["days_dry"][(0,) + index] == run.years["days_dry"].iloc[0]


T, P, LAT = synthetic_grid(years=2, shape=(3, 3))
BAD_GRIDS = [
    # (temperature, precipitation, latitude, keyword arguments, words the message holds)
    (T[..., :11], P[..., :11], LAT, {}, "temperature: shape (years, ..., 12) expected"),
    (T[0, 0, 0], P[0, 0, 0], LAT, {}, "temperature: shape (years, ..., 12) expected"),
    (T, P[:1], LAT, {}, "precipitation: shape (1, 3, 3, 12) differs"),
    (T, P, LAT[0], {}, "latitude: shape (3,) does not match the cells' shape (3, 3)"),
    (T, P, LAT[:2], {}, "latitude: shape (2, 3) does not match"),
    (T, P, LAT + 40, {}, "latitude: 105.0 at (2, 0) is outside -90 to 90"),
    (T + 273.15, P, LAT, {}, "temperature: "),
    (T, -P, LAT, {}, "precipitation: "),
    (T, np.where(P > 0, np.inf, P), LAT, {}, "precipitation: inf"),
    (T, P, LAT, {"whc": -1.0}, "whc: "),
    (T, P, LAT, {"fcd": 0.0}, "fcd: "),
    (T, P, LAT, {"whc": 1e39}, "whc: the water holding capacity must be a finite number of mm"),
    (T, P, LAT, {"fc": float("inf")}, "fc: the soil temperature excess must be a finite number"),
    (T, P, LAT, {"threads": -2}, "threads: "),
    (T, P, LAT, {"threads": 2 ** 40}, "threads: a whole number from 1 to 1024"),
    ("warm", P, LAT, {}, "temperature: numbers expected"),
]


@pytest.mark.parametrize("t,p,lat,arguments,words", BAD_GRIDS)
def test_bad_grids_are_errors_naming_the_argument(t, p, lat, arguments, words):
    with pytest.raises(ValueError) as caught:
        smr.simulate_grid(t, p, lat, **arguments)
    assert words in str(caught.value)


@pytest.mark.parametrize("t,p,lat,words", [
    (T > 10, P, LAT, "temperature: numbers expected, got booleans (bool)"),
    (T + 0j, P, LAT, "temperature: numbers expected, got complex numbers"),
    (T.astype(np.int64).astype("datetime64[D]"), P, LAT, "temperature: numbers expected, got dates"),
    (T, P.astype(np.int64).astype("timedelta64[D]"), LAT,
     "precipitation: numbers expected, got durations"),
    (T, np.ma.masked_array(P > 1), LAT, "precipitation: numbers expected, got booleans"),
    (T, P, LAT > 0, "latitude: numbers expected, got booleans"),
])
def test_numbers_of_no_quantity_are_type_errors_naming_the_argument(t, p, lat, words):
    with pytest.raises(TypeError) as caught:
        smr.simulate_grid(t, p, lat)
    assert words in str(caught.value)


@pytest.mark.parametrize("name,at", [
    ("temperature", (1, 2, 3, 5)),
    ("precipitation", (0, 0, 0, 0)),
    ("latitude", (2, 3)),
])
def test_a_masked_value_is_missing_whatever_it_hides(name, at):
    """netCDF4 gives a variable as a masked array whose masked cells hold its
    fill value (1e20 here): such a cell is missing, as a NaN one is."""
    t, p, lat = synthetic_grid()
    given = {"temperature": t, "precipitation": p, "latitude": lat}
    with_nan = {k: v.copy() for k, v in given.items()}
    with_nan[name][at] = np.nan
    hidden = given[name].astype(np.float64)
    hidden[at] = 1e20
    mask = np.zeros(hidden.shape, dtype=bool)
    mask[at] = True
    masked = dict(given)
    masked[name] = np.ma.masked_array(hidden, mask)
    want = smr.simulate_grid(with_nan["temperature"], with_nan["precipitation"],
                             with_nan["latitude"])
    got = smr.simulate_grid(masked["temperature"], masked["precipitation"], masked["latitude"])
    cell = at[1:3] if name != "latitude" else at
    assert got["station_moisture_regime"][cell] == 0
    for key, values in want.items():
        np.testing.assert_array_equal(got[key], values, err_msg=key)
    # A masked array without a masked value is its data.
    unmasked = smr.simulate_grid(np.ma.masked_array(t), np.ma.masked_array(p, mask=False), lat)
    for key, values in smr.simulate_grid(t, p, lat).items():
        np.testing.assert_array_equal(unmasked[key], values, err_msg=key)


def test_a_scalar_latitude_and_a_single_cell():
    t, p, lat = synthetic_grid(shape=(1, 1))
    one = smr.simulate_grid(t[:, 0, 0], p[:, 0, 0], float(lat[0, 0]))
    grid = smr.simulate_grid(t, p, lat)
    assert one["station_moisture_regime"].shape == ()
    for name, values in grid.items():
        np.testing.assert_array_equal(one[name], values.reshape(one[name].shape), err_msg=name)


# Decimal latitudes enter the model cut to the whole minute towards the
# equator, as smr-batch's CSV reader cuts them: 25.995 is 25°59', in the 25°
# day-length row, not 26°00'.
DECIMAL_LATITUDES = [25.995, -25.995, 38.0999, 0.0083, -0.0001, 49.99999, 89.9999]


def border_climate(years=3, seed=29):
    """Monthly values between moist and dry, where evapotranspiration decides."""
    rng = np.random.default_rng(seed)
    months = np.arange(12)
    t = 20 + 8 * -np.cos(2 * np.pi * (months + 0.5) / 12) + rng.normal(0, 1, (years, 12))
    p = rng.gamma(1.5, 1, (years, 12)) * 45
    return np.round(t, 1).astype(np.float32), np.round(p, 1).astype(np.float32)


def test_decimal_latitudes_are_cut_to_the_minute_as_smr_batch_cuts_them(tmp_path):
    from conftest import run_batch
    t, p = border_climate()
    rows = []
    for s, latitude in enumerate(DECIMAL_LATITUDES):
        for y in range(t.shape[0]):
            row = {"station": f"lat {s}", "year": y + 1, "latitude": latitude}
            row.update({f"t{m + 1:02d}": t[y, m] for m in range(12)})
            row.update({f"p{m + 1:02d}": p[y, m] for m in range(12)})
            rows.append(row)
    path = tmp_path / "latitudes.csv"
    pd.DataFrame(rows).to_csv(path, index=False)
    tables, _ = run_batch(tmp_path, [path])
    header, batch_rows = tables["years"]
    cells = len(DECIMAL_LATITUDES)
    grid = smr.simulate_grid(np.repeat(t[:, None], cells, axis=1),
                             np.repeat(p[:, None], cells, axis=1), DECIMAL_LATITUDES)
    for i, row in enumerate(batch_rows):
        at = (i % t.shape[0], i // t.shape[0])
        values = dict(zip(header, row))
        for name in YEAR_VALUES:
            assert grid[name][at] == np.float32(values[name]), (name, at)
        for name in smr.COUNT_NAMES:
            assert grid[name][at] == int(values[name]), (name, at)
        assert smr.MOISTURE_REGIMES[grid["moisture_regime"][at]] == values["moisture_regime"]
    # The cut matters: 25.995 is not 26°00'.
    rounded = smr.simulate_grid(t[:, None], p[:, None], [26.0])
    assert any(not np.array_equal(rounded[name][:, 0], grid[name][:, 0])
               for name in smr.COUNT_NAMES)


def test_the_xarray_path_cuts_latitudes_as_the_grid_does():
    import xarray as xr
    import smr.xarray
    t, p = border_climate(years=2)
    cells = len(DECIMAL_LATITUDES)
    tas = np.repeat(t.reshape(-1)[:, None], cells, axis=1)
    pr = np.repeat(p.reshape(-1)[:, None], cells, axis=1)
    ds = xr.Dataset({"tas": (("time", "lat"), tas), "pr": (("time", "lat"), pr)},
                    coords={"lat": DECIMAL_LATITUDES})
    out = smr.xarray.classify(ds)
    grid = smr.simulate_grid(np.repeat(t[:, None], cells, axis=1),
                             np.repeat(p[:, None], cells, axis=1), DECIMAL_LATITUDES)
    for name, values in grid.items():
        np.testing.assert_array_equal(out[name].values, values, err_msg=name)
