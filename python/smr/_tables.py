"""Station tables as smr-batch makes them, with pandas dtypes.

Station and code text crosses to the model as UTF-8 bytes (surrogateescape,
so that bytes read from a file that are not UTF-8 come back unchanged).
"""

import os
import warnings

import numpy as np
import pandas as pd

from smr import _common, _core

MONTHS = [f"{m:02d}" for m in range(1, 13)]
TEMPERATURE_COLUMNS = ["t" + m for m in MONTHS]
PRECIPITATION_COLUMNS = ["p" + m for m in MONTHS]
REQUIRED_COLUMNS = ["station", "year", "latitude"] + TEMPERATURE_COLUMNS + PRECIPITATION_COLUMNS
OPTIONAL_COLUMNS = ["code", "longitude", "units"]


class BadRecordError(ValueError):
    """A record that cannot be read or simulated, with strict=True: "FILE:LINE: reason"."""


class BadRecordWarning(UserWarning):
    """A record skipped as smr-batch skips it: "FILE:LINE: reason"."""


class InputWarning(UserWarning):
    """A note on an input file that smr-batch also gives: "FILE:LINE: warning: ..."
    (a station name read as Windows-1252, a line far longer than a record)."""


class RowOrderWarning(UserWarning):
    """Rows out of smr-batch's order: a station whose rows are apart, a year
    out of order or repeated within a station ("climate row N: ...")."""


class SimulationResult:
    """The three tables of one run: years, stations and calendars."""

    def __init__(self, years, stations, calendars):
        self.years = years
        self.stations = stations
        self.calendars = calendars

    def __repr__(self):
        return (f"<smr.SimulationResult: {len(self.stations)} stations, "
                f"{len(self.years)} station-years>")


def _decode(items):
    return [b.decode("utf-8", "surrogateescape") for b in items]


def _encode(value, column, row):
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode("utf-8", "surrogateescape")
    raise ValueError(f"{column}: text expected in row {row}, got {value!r}")


def _regimes(codes, names):
    # Code 0 (missing) becomes -1, pandas' missing category.
    return pd.Categorical.from_codes(codes.astype(np.int64) - 1, categories=list(names[1:]))


def read_climate(path, strict=False, format="auto"):
    """Station-years from one file or a list of files, read as smr-batch reads them.

    Returns a DataFrame with the CSV input columns: station, code, year,
    latitude, longitude (signed decimal degrees as given; NaN: no longitude),
    t01..t12 (degrees C) and
    p01..p12 (mm), English units already converted. Bad records are skipped
    with a BadRecordWarning, or raise BadRecordError when strict. A file that
    cannot be read raises OSError, a CSV header without its columns ValueError.
    """
    if isinstance(path, (str, bytes, os.PathLike)):
        paths = [path]
    else:
        paths = list(path)
    paths = [os.fsdecode(p) for p in paths]
    if not paths:
        raise ValueError("path: at least one file expected")
    read = _core.read_climate(paths, format, bool(strict))
    if read["fatal"]:
        if read["file_failed"]:
            raise OSError(read["fatal"])
        raise ValueError(read["fatal"])
    bad = read["bad_records"]
    if strict and bad:
        raise BadRecordError(bad[0])
    for message in read["notes"]:
        warnings.warn(message, InputWarning, stacklevel=2)
    for message in bad:
        warnings.warn(message, BadRecordWarning, stacklevel=2)
    columns = {
        "station": _decode(read["station"]),
        "code": _decode(read["code"]),
        "year": read["year"],
        "latitude": read["latitude"],
        "longitude": read["longitude"],
    }
    for m, name in enumerate(TEMPERATURE_COLUMNS):
        columns[name] = read["temperature"][:, m]
    for m, name in enumerate(PRECIPITATION_COLUMNS):
        columns[name] = read["precipitation"][:, m]
    return pd.DataFrame(columns)


def _find_columns(climate):
    """Column names as the CSV header matches them: no case, no blanks around."""
    found = {}
    for column in climate.columns:
        key = str(column).strip().lower()
        if key in REQUIRED_COLUMNS or key in OPTIONAL_COLUMNS:
            if key in found:
                raise ValueError(f"climate: column {key!r} given twice")
            found[key] = column
    missing = [c for c in REQUIRED_COLUMNS if c not in found]
    if missing:
        raise ValueError("climate: missing columns " + ", ".join(missing))
    return found


def _numbers(climate, column, dtype):
    _common.check_quantities(climate[column].dtype, column)
    try:
        numbers = pd.to_numeric(climate[column], errors="raise")
    except (ValueError, TypeError) as error:
        raise ValueError(f"{column}: numbers expected ({error})") from None
    _common.check_quantities(numbers.dtype, column)  # booleans held as objects
    try:
        return np.ascontiguousarray(numbers, dtype=dtype)
    except (ValueError, TypeError) as error:
        raise ValueError(f"{column}: numbers expected ({error})") from None


def _climate_arguments(climate):
    if not isinstance(climate, pd.DataFrame):
        raise ValueError(f"climate: a pandas DataFrame expected, got {type(climate).__name__}")
    found = _find_columns(climate)
    stations = list(climate[found["station"]])
    station = [_encode(v, "station", i) for i, v in enumerate(stations)]
    if "code" in found:
        code = [b"" if v is None or (isinstance(v, float) and np.isnan(v))
                else _encode(v, "code", i) for i, v in enumerate(climate[found["code"]])]
    else:
        code = [b""] * len(station)
    years = _numbers(climate, found["year"], np.float64)
    if not np.all(np.isfinite(years) & (years == np.round(years))):
        row = int(np.flatnonzero(~(np.isfinite(years) & (years == np.round(years))))[0])
        raise ValueError(f"year: a whole number expected in row {row}, got {years[row]!r}")
    latitude = _numbers(climate, found["latitude"], np.float64)
    if "longitude" in found:
        longitude = _numbers(climate, found["longitude"], np.float64)
    else:
        longitude = np.full(len(station), np.nan)
    english = np.zeros(len(station), dtype=bool)
    if "units" in found:
        for i, value in enumerate(climate[found["units"]]):
            text = "" if value is None or (isinstance(value, float) and np.isnan(value)) \
                else str(value).strip().lower()
            if text == "english":
                english[i] = True
            elif text not in ("", "metric"):
                raise ValueError(f"units: metric or english expected in row {i}, got {value!r}")
    # In double precision: the model's conversion rounds them, and tells a
    # value past single precision by its own figure.
    temperature = np.stack([_numbers(climate, found[c], np.float64)
                            for c in TEMPERATURE_COLUMNS], axis=1) if len(station) else \
        np.zeros((0, 12))
    precipitation = np.stack([_numbers(climate, found[c], np.float64)
                              for c in PRECIPITATION_COLUMNS], axis=1) if len(station) else \
        np.zeros((0, 12))
    return stations, (station, code, years, latitude, longitude, english,
                      np.ascontiguousarray(temperature), np.ascontiguousarray(precipitation))


def simulate(climate, whc=200.0, fc=2.5, fcd=0.66, threads=None, group_by=None):
    """Simulates the stations of a climate DataFrame (smr-batch's CSV input columns).

    Consecutive rows with the same station text form one station, as in
    smr-batch; group_by="station" gathers every row of a station wherever it
    stands, as smr-batch's --group-by station does (stations in the order of
    their first row, each one's years sorted stably). Rows out of that order
    give smr-batch's warnings as RowOrderWarning, naming rows by position.
    Returns a SimulationResult whose years, stations and calendars DataFrames
    have smr-batch's CSV columns and values. A row the model cannot use
    raises ValueError naming the row (its position) and the column; a
    column of booleans, complex numbers or dates raises TypeError naming it.
    """
    if group_by not in (None, "station"):
        raise ValueError(f"group_by: None or 'station' expected, got {group_by!r}")
    constants = _common.constants(whc, fc, fcd)
    threads = _common.thread_count(threads)
    stations, arguments = _climate_arguments(climate)
    out = _core.simulate_table(*arguments, group_by == "station", *constants, threads)
    for message in out["warnings"]:
        warnings.warn(message, RowOrderWarning, stacklevel=2)
    for message in out["plausibility"]:
        warnings.warn(message, _common.PlausibilityWarning, stacklevel=2)
    stations = [stations[i] for i in out["order"]]
    return SimulationResult(*_frames(stations, out))


# How a year column of each kind becomes a column of the frame.
_KINDS = {
    "real": lambda values: values,
    "count": lambda values: values,
    "flag": lambda values: values.astype(bool),
    "temperature_class": lambda codes: _regimes(codes, _common.TEMPERATURE_REGIMES),
    "moisture_regime": lambda codes: _regimes(codes, _common.MOISTURE_REGIMES),
}


def _frames(stations, out):
    y = out["years"]
    s = out["stations"]
    code = _decode(y["code"])
    head = {
        "station": stations,
        "code": code,
        "year": y["year"],
        "position": y["position"],
    }
    years = dict(head)
    years["latitude"] = y["latitude"]
    years["longitude"] = y["longitude"]
    years["hemisphere"] = pd.Categorical(list(y["hemisphere"].decode("ascii")),
                                         categories=["N", "S"])
    # The model's quantities, in the year table's order, each kind in a matrix of its own.
    place = dict.fromkeys(_KINDS, 0)
    for name, kind in _core.YEAR_COLUMNS:
        years[name] = _KINDS[kind](y[kind][:, place[kind]])
        place[kind] += 1

    start = s["start"]
    one_year = s["years"] < 2  # smr-batch counts no frequencies for one year
    station_table = {
        "station": [stations[i] for i in start],
        "code": _decode(s["code"]),
        "latitude": s["latitude"],
        "longitude": s["longitude"],
        "first_year": s["first_year"],
        "last_year": s["last_year"],
        "years": s["years"],
        "temperature_regime": _regimes(s["temperature_regime"], _common.TEMPERATURE_REGIMES),
        "temperature_regime_iso": s["temperature_regime_iso"].astype(bool),
    }
    for name in ("mean_annual_soil_temperature", "summer_soil_temperature",
                 "winter_soil_temperature", "annual_precipitation", "annual_pet"):
        station_table[name] = s[name]
    for c in range(14):
        station_table[f"frequency_{c + 1:02d}"] = pd.arrays.FloatingArray(
            np.ascontiguousarray(s["frequency"][:, c]), one_year.copy())
    for c in range(14):
        station_table[f"frequent_{c + 1:02d}"] = pd.arrays.BooleanArray(
            s["frequent"][:, c].astype(bool), one_year.copy())
    station_table["moisture_regime"] = _regimes(s["moisture_regime"], _common.MOISTURE_REGIMES)

    calendars = dict(head)
    calendars["moisture_regime"] = years["moisture_regime"].copy()
    days = pd.DataFrame(y["days"], columns=[f"day_{d:03d}" for d in range(1, 361)])
    calendars = pd.concat([pd.DataFrame(calendars), days], axis=1)
    return pd.DataFrame(years), pd.DataFrame(station_table), calendars
