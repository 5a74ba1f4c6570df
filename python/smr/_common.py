"""Code tables and argument checks shared by the tables and the grids."""

import numbers

import numpy as np

from smr import _core

# Index 0 is the missing code; then the model's order.
MOISTURE_REGIMES = (None,) + tuple(_core.MOISTURE_NAMES)
TEMPERATURE_REGIMES = (None,) + tuple(_core.TEMPERATURE_NAMES)
# The integer columns of the year table, in its order.
COUNT_NAMES = tuple(_core.COUNT_NAMES)

# Kinds of numpy data that hold numbers but no quantity of the model's:
# booleans, complex numbers, dates and durations.
_NOT_QUANTITIES = {"b": "booleans", "c": "complex numbers", "M": "dates", "m": "durations"}


class PlausibilityWarning(UserWarning):
    """Values that look like other units than the model's (degrees F, metres,
    a WHC in metres), told once per rule and input as smr-batch tells them;
    the results are those of the values given."""


def thread_count(threads):
    """The C++ side's thread count: 0 (one per core) for None."""
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral) or \
            not 1 <= threads <= _core.MAX_THREADS:
        raise ValueError(f"threads: a whole number from 1 to {_core.MAX_THREADS} or None "
                         f"expected, got {threads!r}")
    return int(threads)


def constants(whc, fc, fcd):
    """The three constants as floats; the model's own rule checks them."""
    values = []
    for name, value in (("whc", whc), ("fc", fc), ("fcd", fcd)):
        if isinstance(value, bool) or not isinstance(value, numbers.Real):
            raise ValueError(f"{name}: a number expected, got {value!r}")
        try:
            values.append(float(value))
        except OverflowError:  # an int past the floats: the model refuses it as infinite
            values.append(float("inf") if value > 0 else float("-inf"))
    _core.check_constants(*values)
    return values


def check_quantities(dtype, name):
    """TypeError naming the argument when its dtype holds no quantities."""
    kind = dtype.kind if hasattr(dtype, "kind") else np.dtype(dtype).kind  # pandas' dtypes too
    if kind in _NOT_QUANTITIES:
        raise TypeError(f"{name}: numbers expected, got {_NOT_QUANTITIES[kind]} ({dtype})")


def floats(values, name, dtype):
    """An array of `values` in `dtype`, a masked element NaN (missing), as
    netCDF4 gives a fill value; ValueError or TypeError naming `name`."""
    masked = np.ma.isMaskedArray(values)
    try:
        array = np.asanyarray(values) if masked else np.asarray(values)
    except (TypeError, ValueError):
        raise ValueError(f"{name}: numbers expected") from None
    check_quantities(array.dtype, name)
    try:
        if masked:
            # Filled before the narrowing: what a mask hides is never a value.
            array = np.ma.filled(array.astype(np.float64), np.nan)
        return array.astype(dtype, copy=False)
    except (TypeError, ValueError):
        raise ValueError(f"{name}: numbers expected, got dtype {array.dtype}") from None
