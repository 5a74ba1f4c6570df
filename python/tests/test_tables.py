"""smr.read_climate and smr.simulate against smr-batch's own outputs."""

import re
import warnings

import numpy as np
import pandas as pd
import pytest

import smr
from conftest import EXAMPLE, assert_frame_equals_csv, run_batch


def simulate_example(**constants):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", smr.BadRecordWarning)
        climate = smr.read_climate(EXAMPLE)
    return smr.simulate(climate, **constants)


@pytest.mark.parametrize("constants,options", [
    ({}, []),
    ({"whc": 120.0, "fc": 1.5, "fcd": 0.5}, ["--whc", "120", "--fc", "1.5", "--fcd", "0.5"]),
])
def test_example_tables_equal_smr_batch(tmp_path, constants, options):
    tables, _ = run_batch(tmp_path, [EXAMPLE], *options)
    result = simulate_example(**constants)
    for kind in ("years", "stations", "calendars"):
        assert_frame_equals_csv(getattr(result, kind), tables[kind], f"{kind} {constants}")


def test_bad_records_are_smr_batch_messages_as_warnings(tmp_path):
    _, stderr = run_batch(tmp_path, [EXAMPLE])
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        climate = smr.read_climate(str(EXAMPLE))
    messages = [str(w.message) for w in caught if issubclass(w.category, smr.BadRecordWarning)]
    assert messages, "the example holds a bad record"
    assert messages == stderr.splitlines()
    assert len(climate) > 0


def test_strict_raises_bad_record_error_naming_file_and_line():
    with pytest.raises(smr.BadRecordError) as caught:
        smr.read_climate(EXAMPLE, strict=True)
    assert isinstance(caught.value, ValueError)
    assert str(caught.value).startswith(f"{EXAMPLE}:8: ")


def generated_climate(stations, seed):
    """Stations of 1 to 6 years over both hemispheres and every climate the
    random draws reach, some in English units; names that sort and repeat
    apart from each other (a name twice in a row is one station)."""
    rng = np.random.default_rng(seed)
    rows = []
    for s in range(stations):
        years = int(rng.integers(1, 7))
        latitude = float(np.round(rng.uniform(-70, 70), 4))
        longitude = float(np.round(rng.uniform(-180, 180), 4))
        base = rng.uniform(-15, 28)
        amplitude = rng.uniform(0, 18) * (1 if latitude >= 0 else -1)
        wetness = rng.uniform(0, 250)
        english = s % 7 == 3
        for y in range(years):
            months = np.arange(12)
            t = base + amplitude * -np.cos(2 * np.pi * (months + 0.5) / 12) + rng.normal(0, 1.5, 12)
            p = np.maximum(0, wetness * rng.gamma(1.2, 1.0, 12) * rng.uniform(0, 1.5))
            t = np.round(t, 1).astype(np.float32)
            p = np.round(p, 1).astype(np.float32)
            if english:
                t = np.round(t * 1.8 + 32, 1).astype(np.float32)
                p = np.round(p / 25.4, 2).astype(np.float32)
            row = {"station": f"Station {s:04d}" + (", long name past sixteen" if s % 5 == 0 else ""),
                   "code": f"C{s % 1000:03d}", "year": 1950 + y,
                   "latitude": latitude, "longitude": longitude,
                   "units": "english" if english else "metric"}
            row.update({f"t{m + 1:02d}": t[m] for m in range(12)})
            row.update({f"p{m + 1:02d}": p[m] for m in range(12)})
            rows.append(row)
    return pd.DataFrame(rows)


def write_climate_csv(frame, path):
    # repr of a float32 widened to a double reads back as that float32.
    frame.to_csv(path, index=False, float_format=None)


def test_generated_stations_equal_smr_batch(tmp_path):
    climate = generated_climate(300, seed=17)
    path = tmp_path / "climate.csv"
    write_climate_csv(climate, path)
    tables, stderr = run_batch(tmp_path, [path], "--threads", "3")
    # Two of the drawn stations are drier than 1 mm in every month, which
    # both tell alike; nothing else is told.
    dry = ("every monthly precipitation of every year is below 1 mm at 2 of 300 stations "
           "(first: Station 0037): metres?")
    assert stderr.startswith(f"{path}: warning: {dry}") and stderr.count("\n") == 1, stderr
    with pytest.warns(smr.PlausibilityWarning) as told:
        result = smr.simulate(climate, threads=4)
    assert [str(w.message).split(" Precipitation")[0] for w in told] == [f"climate: warning: {dry}"]
    assert len(result.stations) == 300
    for kind in ("years", "stations", "calendars"):
        assert_frame_equals_csv(getattr(result, kind), tables[kind], kind)
    # The same records read back through smr-batch's reader give the same tables.
    again = smr.simulate(smr.read_climate(path), threads=1)
    for kind in ("years", "stations", "calendars"):
        pd.testing.assert_frame_equal(getattr(again, kind), getattr(result, kind))


def test_read_climate_gives_the_csv_values_in_metric_units(tmp_path):
    climate = generated_climate(20, seed=3)
    path = tmp_path / "climate.csv"
    write_climate_csv(climate, path)
    read = smr.read_climate(path)
    assert list(read.columns) == ["station", "code", "year", "latitude", "longitude"] + \
        [f"t{m:02d}" for m in range(1, 13)] + [f"p{m:02d}" for m in range(1, 13)]
    metric = climate["units"] == "metric"
    for column in ["station", "code", "year"] + [f"t{m:02d}" for m in range(1, 13)]:
        assert (read.loc[metric, column].to_numpy() == climate.loc[metric, column].to_numpy()).all()
    english = ~metric
    assert english.any()
    # 32 degrees F is 0 degrees C, 1 inch 25.4 mm: the converted values are near.
    assert np.allclose(read.loc[english, "t01"], (climate.loc[english, "t01"] - 32) / 1.8, atol=1e-3)
    assert np.allclose(read.loc[english, "p01"], climate.loc[english, "p01"] * 25.4, atol=1e-2)
    for column in ("latitude", "longitude"):
        assert (read[column].to_numpy() == climate[column].to_numpy()).all(), column


DTYPES = [
    ("years", "year", "int16"), ("years", "position", "int32"),
    ("years", "latitude", "float64"), ("years", "pet_01", "float32"),
    ("years", "mean_annual_soil_temperature", "float32"),
    ("years", "temperature_regime", "category"), ("years", "temperature_regime_iso", "bool"),
    ("years", "days_above_8", "int16"), ("years", "moisture_regime", "category"),
    ("years", "condition_14", "bool"), ("years", "hemisphere", "category"),
    ("stations", "frequency_01", "Float32"), ("stations", "frequent_14", "boolean"),
    ("stations", "moisture_regime", "category"), ("stations", "years", "int32"),
    ("calendars", "day_360", "int8"), ("calendars", "moisture_regime", "category"),
]


@pytest.mark.parametrize("table,column,dtype", DTYPES)
def test_column_dtypes(table, column, dtype):
    frame = getattr(simulate_example(), table)
    assert str(frame[column].dtype) == dtype


def test_regime_categories_are_the_code_tables():
    result = simulate_example()
    assert list(result.years["moisture_regime"].cat.categories) == list(smr.MOISTURE_REGIMES[1:])
    assert list(result.years["temperature_regime"].cat.categories) == \
        list(smr.TEMPERATURE_REGIMES[1:])
    assert smr.MOISTURE_REGIMES[0] is None and smr.TEMPERATURE_REGIMES[0] is None
    assert "UNDEFINED" in smr.MOISTURE_REGIMES and "HYPERTHERMIC" in smr.TEMPERATURE_REGIMES


def test_thread_count_does_not_change_the_tables():
    climate = generated_climate(60, seed=5)
    one = smr.simulate(climate, threads=1)
    many = smr.simulate(climate, threads=8)
    for kind in ("years", "stations", "calendars"):
        pd.testing.assert_frame_equal(getattr(one, kind), getattr(many, kind))


def without(frame, column):
    return frame.drop(columns=[column])


def with_value(column, row, value):
    def change(frame):
        frame = frame.copy()
        frame[column] = frame[column].astype(object)
        frame.loc[row, column] = value
        return frame
    return change


BAD_INPUT = [
    # (change to a good frame, keyword arguments, exception, words the message holds)
    (lambda f: without(f, "t05"), {}, ValueError, "climate: missing columns t05"),
    (lambda f: without(f, "station"), {}, ValueError, "missing columns station"),
    (lambda f: f.to_numpy(), {}, ValueError, "climate: a pandas DataFrame expected"),
    (with_value("latitude", 2, 91.0), {}, ValueError, "climate row 2: latitude"),
    (with_value("longitude", 1, -181.0), {}, ValueError, "climate row 1: longitude"),
    (with_value("p03", 4, -99.9), {}, ValueError, "climate row 4: precipitation of"),
    (with_value("t03", 0, float("nan")), {}, ValueError, "climate row 0: t03"),
    (with_value("year", 3, 1950.5), {}, ValueError, "year: a whole number expected in row 3"),
    (with_value("year", 3, 40000), {}, ValueError, "climate row 3: year"),
    (with_value("units", 0, "imperial"), {}, ValueError, "units: metric or english expected"),
    (with_value("t01", 0, "warm"), {}, ValueError, "t01: numbers expected"),
    (with_value("station", 0, ""), {}, ValueError, "climate row 0: station"),
    (lambda f: f, {"whc": 0.0}, ValueError, "whc: "),
    (lambda f: f, {"fc": -1.0}, ValueError, "fc: "),
    (lambda f: f, {"fcd": 1.5}, ValueError, "fcd: "),
    (lambda f: f, {"fcd": float("nan")}, ValueError, "fcd: "),
    # Infinite, or past single precision: the model's own check and message.
    (lambda f: f, {"whc": float("inf")}, ValueError,
     "whc: the water holding capacity must be a finite number of mm"),
    (lambda f: f, {"whc": 10 ** 400}, ValueError,
     "whc: the water holding capacity must be a finite number of mm"),
    (lambda f: f, {"fc": 1e39}, ValueError, "fc: the soil temperature excess must be a finite"),
    (lambda f: f, {"fcd": float("inf")}, ValueError, "fcd: the amplitude factor must be above 0"),
    (lambda f: f, {"threads": 0}, ValueError, "threads: "),
    (lambda f: f, {"threads": 2 ** 40}, ValueError, "threads: a whole number from 1 to 1024"),
    (with_value("year", 3, 1e19), {}, ValueError,
     "climate row 3: year: 1e+19 is outside -32768 to 32767"),
    (with_value("t05", 1, 1e39), {}, ValueError, "climate row 1: t05: 1e+39 is not a finite"),
    # Numbers of a kind that is no quantity.
    (lambda f: f.assign(t01=f["t01"] > 10), {}, TypeError, "t01: numbers expected, got booleans"),
    (lambda f: f.assign(t02=f["t02"].astype(object) > 10), {}, TypeError,
     "t02: numbers expected, got booleans"),
    (lambda f: f.assign(p02=f["p02"] + 1j), {}, TypeError, "p02: numbers expected, got complex"),
    (lambda f: f.assign(p03=pd.Timestamp("2000-01-01")), {}, TypeError,
     "p03: numbers expected, got dates"),
    (lambda f: f.assign(t04=pd.to_timedelta(f["t04"], unit="D")), {}, TypeError,
     "t04: numbers expected, got durations"),
    (lambda f: f.assign(latitude=f["latitude"] > 0), {}, TypeError, "latitude: numbers expected"),
]


@pytest.mark.parametrize("change,arguments,error,words", BAD_INPUT)
def test_bad_input_is_an_error_naming_the_argument(change, arguments, error, words):
    climate = change(generated_climate(3, seed=1))
    with pytest.raises(error) as caught:
        smr.simulate(climate, **arguments)
    assert words in str(caught.value)


READ_ERRORS = [
    ("missing.csv", None, OSError, "cannot open"),
    ("header.csv", "station,year,latitude\nA,1,2\n", ValueError, "t01"),
]


@pytest.mark.parametrize("name,text,error,words", READ_ERRORS)
def test_read_climate_fatal_errors(tmp_path, name, text, error, words):
    path = tmp_path / name
    if text is not None:
        path.write_text(text)
    with pytest.raises(error) as caught:
        smr.read_climate(path)
    assert words in str(caught.value) and str(path) in str(caught.value)


def disordered_climate(by_year):
    """One station of several years has its years all alike and another has
    them reversed; `by_year`: the rows sorted by year then station, as pandas
    users sort them."""
    climate = generated_climate(12, seed=23)
    if by_year:
        climate = climate.sort_values(["year", "station"], kind="stable").reset_index(drop=True)
    several = [s for s, n in climate["station"].value_counts(sort=False).items() if n >= 2]
    alike, reversed_ = climate["station"] == several[0], climate["station"] == several[1]
    climate.loc[alike, "year"] = 1950
    climate.loc[reversed_, "year"] = climate.loc[reversed_, "year"].to_numpy()[::-1]
    return climate


def batch_warning_in_python_words(line, path):
    """smr-batch's warning as simulate words it: rows by position from 0 (the
    CSV's line less 2, after the header) and the Python argument as remedy."""
    prefix, rest = line.split(": warning: ", 1)
    assert prefix.startswith(f"{path}:"), line
    row = int(prefix[len(f"{path}:"):]) - 2
    rest = re.sub(r"\bline (\d+)", lambda m: f"row {int(m.group(1)) - 2}", rest)
    rest = rest.replace("use --group-by station", 'use group_by="station"')
    return f"climate row {row}: {rest}"


@pytest.mark.parametrize("by_year,group_by,options,warned", [
    (True, None, [], ["comes back after station"]),
    (True, "station", ["--group-by", "station"], ["repeated"]),
    (False, None, [], ["repeated", "after year"]),
    (False, "station", ["--group-by", "station"], ["repeated"]),
])
def test_row_order_and_warnings_equal_smr_batch(tmp_path, by_year, group_by, options, warned):
    climate = disordered_climate(by_year)
    path = tmp_path / "climate.csv"
    write_climate_csv(climate, path)
    tables, stderr = run_batch(tmp_path, [path], *options)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = smr.simulate(climate, group_by=group_by, threads=3)
    got = [str(w.message) for w in caught if issubclass(w.category, smr.RowOrderWarning)]
    want = [batch_warning_in_python_words(line, path) for line in stderr.splitlines()]
    assert got == want
    for words in warned:
        assert any(words in message for message in got), words
    for kind in ("years", "stations", "calendars"):
        assert_frame_equals_csv(getattr(result, kind), tables[kind], f"{kind} {group_by}")
    assert len(result.stations) == (len(climate) if by_year and not group_by else 12)


def test_group_by_is_station_or_none():
    with pytest.raises(ValueError, match="group_by: None or 'station' expected"):
        smr.simulate(generated_climate(2, seed=1), group_by="year")


def test_a_missing_longitude_is_nan_as_smr_batch_leaves_it_empty(tmp_path):
    climate = generated_climate(4, seed=2)
    climate["longitude"] = climate["longitude"].where(climate.index % 2 == 0)
    path = tmp_path / "climate.csv"
    write_climate_csv(climate, path)
    tables, _ = run_batch(tmp_path, [path])
    read = smr.read_climate(path)
    assert (read["longitude"].isna() == climate["longitude"].isna()).all()
    result = smr.simulate(read)
    assert result.years["longitude"].isna().any()
    for kind in ("years", "stations", "calendars"):
        assert_frame_equals_csv(getattr(result, kind), tables[kind], kind)
