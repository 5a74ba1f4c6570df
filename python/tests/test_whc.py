"""Each station or cell its own water holding capacity, and sweeps of it:
every result equals the run with that WHC alone, and smr-batch's tables."""

import re
import warnings

import numpy as np
import pandas as pd
import pytest
import xarray as xr

import smr
import smr.xarray
from conftest import assert_frame_equals_csv, run_batch
from test_grid import synthetic_grid
from test_tables import generated_climate, write_climate_csv
from test_xarray import assert_same, dataset

KINDS = ("years", "stations", "calendars")
# None: the row gives none, the run's WHC (150 here) holds.
STATION_WHCS = [None, 50.0, 120.5, 300.0]
RUN_WHC = 150.0


def with_station_whc(climate):
    """The climate with a whc column: each station one of STATION_WHCS in turn."""
    names = list(dict.fromkeys(climate["station"]))
    own = {name: STATION_WHCS[i % len(STATION_WHCS)] for i, name in enumerate(names)}
    return climate.assign(whc=climate["station"].map(own).astype(object)), own


def rows_of(frame, stations):
    return frame[frame["station"].isin(stations)].reset_index(drop=True)


def test_the_data_is_sensitive_to_whc():
    # Else the tests below could not tell one WHC from another.
    climate = generated_climate(40, seed=31)
    dry, wet = smr.simulate(climate, whc=50.0), smr.simulate(climate, whc=300.0)
    assert (dry.stations["moisture_regime"] != wet.stations["moisture_regime"]).any()


@pytest.mark.parametrize("group_by,options", [(None, []), ("station", ["--group-by", "station"])])
def test_each_station_gets_what_a_run_with_its_whc_alone_gives(tmp_path, group_by, options):
    climate, own = with_station_whc(generated_climate(40, seed=31))
    result = smr.simulate(climate, whc=RUN_WHC, threads=3, group_by=group_by)
    plain = climate.drop(columns=["whc"])
    for whc in STATION_WHCS:
        stations = [name for name, value in own.items() if value == whc]
        value = RUN_WHC if whc is None else whc
        alone = smr.simulate(plain, whc=value, threads=1, group_by=group_by)
        for kind in KINDS:
            got = rows_of(getattr(result, kind), stations)
            assert list(got.columns[:3]) == ["station", "code", "whc"], kind
            assert (got["whc"] == np.float32(value)).all() and got["whc"].dtype == np.float32
            pd.testing.assert_frame_equal(got.drop(columns=["whc"]),
                                          rows_of(getattr(alone, kind), stations), obj=kind)
    # smr-batch given the same CSV, an empty whc for None, writes the same tables.
    path = tmp_path / "climate.csv"
    write_climate_csv(climate, path)
    tables, stderr = run_batch(tmp_path, [path], "--whc", str(RUN_WHC), *options)
    assert stderr == ""
    for kind in KINDS:
        assert_frame_equals_csv(getattr(result, kind), tables[kind], kind)
    # read_climate gives the CSV's whc column, which simulate takes.
    read = smr.read_climate(path)
    assert read["whc"].dtype == np.float32
    again = smr.simulate(read, whc=RUN_WHC, group_by=group_by)
    for kind in KINDS:
        pd.testing.assert_frame_equal(getattr(again, kind), getattr(result, kind), obj=kind)


def test_a_csv_whc_column_without_values_still_gives_the_tables_theirs(tmp_path):
    climate = generated_climate(5, seed=3).assign(whc=None)
    path = tmp_path / "climate.csv"
    write_climate_csv(climate, path)
    read = smr.read_climate(path)
    assert read["whc"].isna().all()
    assert "whc" not in smr.read_climate(write_plain(climate, tmp_path)).columns
    tables, _ = run_batch(tmp_path, [path], "--whc", "90")
    result = smr.simulate(read, whc=90.0)
    for kind in KINDS:
        assert_frame_equals_csv(getattr(result, kind), tables[kind], kind)


def write_plain(climate, tmp_path):
    path = tmp_path / "plain.csv"
    write_climate_csv(climate.drop(columns=["whc"]), path)
    return path


@pytest.mark.parametrize("none", ["", " NA ", "nan", None, np.nan, pd.NA])
def test_a_row_without_whc_takes_the_argument(none):
    climate = generated_climate(3, seed=4)
    # The first station's rows: one gives nothing, the rest the argument's value.
    first = climate.index[climate["station"] == climate["station"].iloc[0]]
    climate["whc"] = pd.Series([RUN_WHC] * len(climate), dtype=object)
    climate.loc[first[0], "whc"] = none
    got = smr.simulate(climate, whc=RUN_WHC)
    want = smr.simulate(climate.drop(columns=["whc"]), whc=RUN_WHC)
    for kind in KINDS:
        pd.testing.assert_frame_equal(getattr(got, kind).drop(columns=["whc"]),
                                      getattr(want, kind), obj=kind)


def swept(climate, sweep, group_by=None):
    """The tables of a sweep built from separate runs: each station's rows for
    each WHC in turn, with the whc column after code."""
    alone = {whc: smr.simulate(climate, whc=whc, threads=1, group_by=group_by) for whc in sweep}
    names = list(dict.fromkeys(alone[sweep[0]].stations["station"]))
    tables = []
    for kind in KINDS:
        parts = []
        for name in names:
            for whc in sweep:
                frame = getattr(alone[whc], kind)
                part = frame[frame["station"] == name].copy()
                part.insert(2, "whc", np.float32(whc))
                parts.append(part)
        tables.append(pd.concat(parts, ignore_index=True))
    return tables


SWEEP = [50.0, 100.0, 250.5]


def test_a_sweep_equals_the_separate_runs_for_any_thread_count(tmp_path):
    climate = generated_climate(30, seed=8)
    want = swept(climate, SWEEP)
    for threads in (1, 3, 8):
        result = smr.simulate(climate, whc=SWEEP, threads=threads)
        assert len(result.stations) == 30 * len(SWEEP)
        for kind, frame in zip(KINDS, want):
            pd.testing.assert_frame_equal(getattr(result, kind), frame, obj=f"{kind} {threads}")
    path = tmp_path / "climate.csv"
    write_climate_csv(climate, path)
    tables, _ = run_batch(tmp_path, [path], "--whc-sweep", ",".join(map(str, SWEEP)))
    for kind in KINDS:
        assert_frame_equals_csv(getattr(result, kind), tables[kind], kind)


def test_a_sweep_gathered_by_station_and_of_any_sequence():
    climate = generated_climate(12, seed=9)
    climate = climate.sort_values(["year", "station"], kind="stable").reset_index(drop=True)
    want = swept(climate, SWEEP, group_by="station")
    sequences = (SWEEP, tuple(SWEEP), np.array(SWEEP), pd.Series(SWEEP),
                 [np.float32(50.0), 100, 250.5])
    for sweep in sequences:
        result = smr.simulate(climate, whc=sweep, group_by="station", threads=2)
        for kind, frame in zip(KINDS, want):
            pd.testing.assert_frame_equal(getattr(result, kind), frame, obj=kind)


def test_a_sweep_does_not_use_the_frames_whc_column():
    climate, _ = with_station_whc(generated_climate(8, seed=2))
    with pytest.warns(UserWarning, match="the frame's whc column is not used"):
        result = smr.simulate(climate, whc=SWEEP)
    for kind, frame in zip(KINDS, swept(climate.drop(columns=["whc"]), SWEEP)):
        pd.testing.assert_frame_equal(getattr(result, kind), frame, obj=kind)


def disagreeing_climate():
    """Four stations; the third's rows give 150, then nothing (the run's 100)."""
    climate = generated_climate(4, seed=12)
    names = list(dict.fromkeys(climate["station"]))
    counts = climate["station"].value_counts()
    third = next(name for name in names[2:] if counts[name] >= 2)
    rows = climate.index[climate["station"] == third]
    climate["whc"] = pd.Series([None] * len(climate), dtype=object)
    climate.loc[rows[0], "whc"] = 150.0
    return climate, third, rows


def test_disagreeing_rows_are_refused_with_smr_batchs_message(tmp_path):
    climate, third, rows = disagreeing_climate()
    message = (f"climate row {rows[1]}: station '{third}' gives whc 100 here and 150 at row "
               f"{rows[0]}; none of its years is simulated")
    for group_by in (None, "station"):
        with pytest.raises(ValueError) as caught:
            smr.simulate(climate, whc=100.0, group_by=group_by)
        assert str(caught.value) == message
    # smr-batch tells the same of the same rows, by file and line (the header
    # is line 1), and leaves the station out.
    path = tmp_path / "climate.csv"
    write_climate_csv(climate, path)
    tables, stderr = run_batch(tmp_path, [path], "--whc", "100")
    in_python_words = re.sub(r"^.*?:(\d+): ", lambda m: f"climate row {int(m.group(1)) - 2}: ",
                             stderr.strip())
    in_python_words = re.sub(r"at line (\d+)", lambda m: f"at row {int(m.group(1)) - 2}",
                             in_python_words)
    assert in_python_words == message
    assert third not in [row[0] for row in tables["stations"][1]]
    # Rows that agree, or a sweep (which does not use them), are simulated.
    climate.loc[rows[1:], "whc"] = 150.0
    assert len(smr.simulate(climate, whc=100.0).stations) == 4
    climate.loc[rows[1], "whc"] = 1.0
    with pytest.warns(UserWarning):
        assert len(smr.simulate(climate, whc=[100.0]).stations) == 4


BAD_WHC = [
    # (the whc of row 1, or the whc argument; the message's words)
    ({"row": -5.0}, "climate row 1: whc: -5: the water holding capacity must be above 0 mm"),
    ({"row": 0}, "climate row 1: whc: 0: the water holding capacity must be above 0 mm"),
    ({"row": float("inf")},
     "climate row 1: whc: inf: the water holding capacity must be a finite number of mm"),
    ({"row": 1e39},
     "climate row 1: whc: 1e+39: the water holding capacity must be a finite number of mm"),
    ({"row": "deep"}, "whc: numbers expected"),
    ({"whc": []}, "whc: a sweep needs at least one value"),
    ({"whc": [100.0, 0.0]},
     "whc: value 1 of the sweep, 0.0: the water holding capacity must be above 0 mm"),
    ({"whc": [100.0, "x"]}, "whc: value 1 of the sweep, 'x': a number expected"),
    ({"whc": [[100.0, 200.0]]}, "whc: a number or a list of numbers expected, got shape (1, 2)"),
    ({"whc": list(range(1, 1003))}, "whc: 1002 values, a sweep takes at most 1000"),
]


@pytest.mark.parametrize("bad,words", BAD_WHC)
def test_a_bad_whc_is_an_error_naming_it(bad, words):
    climate = generated_climate(3, seed=1)
    arguments = {}
    if "row" in bad:
        climate["whc"] = pd.Series([None] * len(climate), dtype=object)
        climate.loc[1, "whc"] = bad["row"]
    else:
        arguments["whc"] = bad["whc"]
    with pytest.raises(ValueError) as caught:
        smr.simulate(climate, **arguments)
    assert words in str(caught.value)


def test_a_boolean_whc_column_is_refused():
    climate = generated_climate(2, seed=1)
    with pytest.raises(TypeError, match="whc: numbers expected, got booleans"):
        smr.simulate(climate.assign(whc=True))


def grid_whc(shape, seed):
    """Each cell's WHC from 20 to 400 mm; one NaN, one 0 and one negative."""
    whc = np.random.default_rng(seed).uniform(20, 400, shape)
    whc.flat[[1, 6, 13]] = [np.nan, 0.0, -10.0]
    return whc


def cell_by_cell(t, p, lat, whc):
    """simulate_grid run on each cell alone with its WHC; the cells whose WHC
    is no WHC left missing."""
    cells = t.shape[1:-1]
    out = smr.simulate_grid(t, p, lat)  # for the shapes and the missing values
    missing = smr.simulate_grid(np.full_like(t, np.nan), p, lat)
    for index in np.ndindex(*cells):
        if not whc[index] > 0:
            one = {name: values[(Ellipsis,) + index] for name, values in missing.items()}
        else:
            sub = (slice(None),) + tuple(slice(i, i + 1) for i in index)
            alone = smr.simulate_grid(t[sub], p[sub], lat[sub[1:]], whc=float(whc[index]))
            one = {name: values[(Ellipsis,) + (0,) * len(cells)] for name, values in alone.items()}
        for name, value in one.items():
            out[name][(Ellipsis,) + index] = value
    return out


def test_a_whc_array_equals_per_cell_runs():
    t, p, lat = synthetic_grid(3, (4, 5), seed=5)
    whc = grid_whc((4, 5), seed=6)
    t[0, 3, 4, 2] = np.nan  # missing for its climate: not counted below
    whc[3, 4] = np.nan
    want = cell_by_cell(t, p, lat, whc)
    for threads in (1, 3):
        with pytest.warns(smr.MissingWhcWarning) as caught:
            got = smr.simulate_grid(t, p, lat, whc=whc, threads=threads)
        assert [str(w.message) for w in caught] == [
            "whc: 3 of 20 cells have no usable WHC (NaN, not above 0 mm or infinite) and are "
            "missing"]
        assert list(got) == list(want)
        for name in want:
            np.testing.assert_array_equal(got[name], want[name], err_msg=name)
    assert len(set(want["station_moisture_regime"].ravel())) > 2


def test_a_whc_array_is_taken_as_latitude_is():
    t, p, lat = synthetic_grid(2, (3, 4), seed=2)
    by_row = np.array([[60.0], [150.0], [400.0]])
    full = smr.simulate_grid(t, p, lat, whc=np.broadcast_to(by_row, (3, 4)).copy())
    assert_same_grid(smr.simulate_grid(t, p, lat, whc=by_row), full)
    # A masked value is missing, whatever it hides.
    masked = np.ma.masked_array(np.full((3, 4), 150.0), mask=np.eye(3, 4, dtype=bool))
    with pytest.warns(smr.MissingWhcWarning, match="whc: 3 of 12 cells"):
        out = smr.simulate_grid(t, p, lat, whc=masked)
    assert (out["station_moisture_regime"][np.eye(3, 4, dtype=bool)] == 0).all()
    with pytest.raises(ValueError, match=r"whc: shape \(4,\) does not match the cells' shape"):
        smr.simulate_grid(t, p, lat, whc=np.full(4, 150.0))
    with pytest.raises(TypeError, match="whc: numbers expected, got booleans"):
        smr.simulate_grid(t, p, lat, whc=np.ones((3, 4), dtype=bool))
    with pytest.raises(ValueError, match="whc: the water holding capacity must be above 0"):
        smr.simulate_grid(t, p, lat, whc=-1.0)


def assert_same_grid(a, b):
    assert list(a) == list(b)
    for name in a:
        np.testing.assert_array_equal(a[name], b[name], err_msg=name)


def whc_array(ds, seed=6):
    values = grid_whc((ds.sizes["lat"], ds.sizes["lon"]), seed)
    return xr.DataArray(values, dims=("lat", "lon"), coords={"lat": ds["lat"], "lon": ds["lon"]},
                        attrs={"units": "mm"})


def test_classify_with_a_whc_array_equals_per_cell_runs_eager_and_on_dask():
    ds, _ = dataset(shape=(4, 5))
    whc = whc_array(ds)
    want = xr.Dataset({name: values.copy() for name, values in smr.xarray.classify(ds).items()})
    # What a missing cell holds: a cell whose climate is missing.
    corner = ds.isel(lat=[0], lon=[0])
    missing_cell = smr.xarray.classify(corner.assign(tas=corner.tas * np.nan))
    for i in range(ds.sizes["lat"]):
        for j in range(ds.sizes["lon"]):
            value = float(whc[i, j])
            alone = missing_cell if not value > 0 else \
                smr.xarray.classify(ds.isel(lat=[i], lon=[j]), whc=value)
            for name in alone.data_vars:
                want[name][..., i, j] = alone[name].values[..., 0, 0]
    missing = ~(whc.values > 0)
    with pytest.warns(smr.MissingWhcWarning, match="whc: 3 of 20 cells"):
        eager = smr.xarray.classify(ds, whc=whc)
    assert (eager["station_moisture_regime"].values[missing] == 0).all()
    np.testing.assert_array_equal(eager["whc"].values, whc.values.astype(np.float32))
    assert_same(eager.drop_vars("whc"), want)
    # Lazy, the data and the WHC chunked apart.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", smr.MissingWhcWarning)
        lazy = smr.xarray.classify(ds.chunk({"lat": 2, "lon": 3}), whc=whc.chunk({"lon": 2}))
        assert type(lazy["moisture_regime"].data).__module__.startswith("dask")
        assert_same(lazy.compute(), eager)


def test_classify_needs_the_whc_on_the_data_sets_grid_exactly():
    ds, _ = dataset(shape=(4, 5))
    whc = whc_array(ds)
    shifted = whc.assign_coords(lat=whc["lat"] + 0.5)
    cut = whc.isel(lon=slice(0, 4))
    cases = [
        (shifted, ValueError, "whc: its 'lat' coordinate is not the data set's"),
        (cut, ValueError, "whc: its 'lon' coordinate is not the data set's"),
        (whc.expand_dims(depth=2), ValueError, "whc: dimensions ['depth'] are not cell dimensions"),
        (whc.assign_attrs(units="cm"), ValueError, "whc: units 'cm', mm expected"),
        (whc > 100, TypeError, "whc: numbers expected, got booleans"),
    ]
    for bad, error, words in cases:
        with pytest.raises(error) as caught:
            smr.xarray.classify(ds, whc=bad)
        assert words in str(caught.value)
    # Its dimensions in any order, with or without coordinates.
    for same in (whc.transpose("lon", "lat"), xr.DataArray(whc.values, dims=("lat", "lon"))):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", smr.MissingWhcWarning)
            got = smr.xarray.classify(ds, whc=same)
            assert got["whc"].dims == ("lat", "lon")
            assert_same(got, smr.xarray.classify(ds, whc=whc))
    # A WHC along one cell dimension is broadcast along the other.
    by_lat = xr.DataArray(np.array([60.0, 120.0, 200.0, 400.0]), dims="lat",
                          coords={"lat": ds["lat"]})
    got = smr.xarray.classify(ds, whc=by_lat)
    assert_same(got, smr.xarray.classify(ds, whc=by_lat.broadcast_like(whc)))
