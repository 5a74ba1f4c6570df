"""The model over numpy grids: every cell is one station over the grid's years."""

import warnings

import numpy as np

from smr import _common, _core

def _first_index(mask, shape):
    return tuple(int(i) for i in np.unravel_index(int(np.flatnonzero(mask)[0]), shape))


def _latitude(latitude, cells):
    """The latitude of every cell: a scalar, or an array with one axis per cell
    axis, each of length 1 or the cells' (never numpy's alignment from the
    right, which could lay a latitude along a longitude axis)."""
    lat = _common.floats(latitude, "latitude", np.float64)
    if lat.ndim != 0:
        if lat.ndim != len(cells) or any(n not in (1, c) for n, c in zip(lat.shape, cells)):
            raise ValueError(
                f"latitude: shape {lat.shape} does not match the cells' shape {cells} "
                "(one axis per cell axis, each of length 1 or the cells')")
    lat = np.broadcast_to(lat, cells)
    outside = ~np.isnan(lat) & ~((lat >= -90.0) & (lat <= 90.0))
    if outside.any():
        at = _first_index(outside, cells)
        raise ValueError(f"latitude: {lat[at]} at {at} is outside -90 to 90 degrees")
    return np.ascontiguousarray(lat.reshape(-1))


def simulate_grid(temperature, precipitation, latitude, whc=200.0, fc=2.5, fcd=0.66,
                  threads=None):
    """Runs the model on every cell of monthly grids.

    temperature (degrees C) and precipitation (mm): shape (years, *cells, 12),
    the same for both. latitude: degrees, a scalar or one axis per cell axis.
    A cell with NaN anywhere in its series, or a NaN latitude, is missing in
    every output; so is one with a masked value (numpy masked arrays, as
    netCDF4 gives its variables). Booleans, complex numbers and dates are
    refused with TypeError. Returns a dict of arrays: "station_moisture_regime" (cells),
    and per year (years, *cells) "moisture_regime", "temperature_regime"
    (int8 codes of MOISTURE_REGIMES / TEMPERATURE_REGIMES, 0 missing),
    "temperature_regime_iso" and "all_months_wet" (int8: 1 true, 0 false,
    -1 missing), the soil temperatures and the day counts of COUNT_NAMES
    (float32, NaN missing).
    """
    constants = _common.constants(whc, fc, fcd)
    threads = _common.thread_count(threads)
    arrays = {}
    for name, values in (("temperature", temperature), ("precipitation", precipitation)):
        array = _common.floats(values, name, np.float32)
        if array.ndim < 2 or array.shape[-1] != 12:
            raise ValueError(f"{name}: shape (years, ..., 12) expected, got {array.shape}")
        arrays[name] = array
    t, p = arrays["temperature"], arrays["precipitation"]
    if p.shape != t.shape:
        raise ValueError(f"precipitation: shape {p.shape} differs from temperature's {t.shape}")
    years, cells = t.shape[0], t.shape[1:-1]
    # The model's own rule says which values it can use.
    unusable = _core.first_unusable(np.ascontiguousarray(t), np.ascontiguousarray(p))
    if unusable is not None:
        name, index, problem = unusable
        array = t if name == "temperature" else p
        at = tuple(int(i) for i in np.unravel_index(index, array.shape))
        hint = "kelvin given as degrees C?" if name == "temperature" else \
            "a missing-value code? use NaN"
        raise ValueError(f"{name}: {array[at]} at {at} {problem} ({hint})")
    lat = _latitude(latitude, cells)
    count = int(np.prod(cells, dtype=np.int64))
    out = _core.simulate_grid(np.ascontiguousarray(t.reshape(years, count, 12)),
                              np.ascontiguousarray(p.reshape(years, count, 12)),
                              lat, *constants, threads)
    for message in out.pop("plausibility"):
        warnings.warn(message, _common.PlausibilityWarning, stacklevel=2)
    result = {"station_moisture_regime": out.pop("station_moisture_regime").reshape(cells)}
    counts = out.pop("counts")
    for name, array in out.items():
        result[name] = array.reshape((years,) + cells)
    for k, name in enumerate(_common.COUNT_NAMES):
        result[name] = counts[k].reshape((years,) + cells)
    return result
