"""Code tables and argument checks shared by the tables and the grids."""

import numbers

from smr import _core

# Index 0 is the missing code; then the model's order.
MOISTURE_REGIMES = (None,) + tuple(_core.MOISTURE_NAMES)
TEMPERATURE_REGIMES = (None,) + tuple(_core.TEMPERATURE_NAMES)
# The integer columns of the year table, in its order.
COUNT_NAMES = tuple(_core.COUNT_NAMES)


class PlausibilityWarning(UserWarning):
    """Values that look like other units than the model's (degrees F, metres,
    a WHC in metres), told once per rule and input as smr-batch tells them;
    the results are those of the values given."""


def thread_count(threads):
    """The C++ side's thread count: 0 (one per core) for None."""
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral) or threads < 1:
        raise ValueError(f"threads: a whole number of at least 1 or None expected, got {threads!r}")
    return int(threads)


def constants(whc, fc, fcd):
    """The three constants as floats; the model's own rule checks them."""
    values = []
    for name, value in (("whc", whc), ("fc", fc), ("fcd", fcd)):
        if isinstance(value, bool) or not isinstance(value, numbers.Real):
            raise ValueError(f"{name}: a number expected, got {value!r}")
        values.append(float(value))
    _core.check_constants(*values)
    return values
