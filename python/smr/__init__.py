"""The soil moisture regime model for Python.

read_climate   station-years from smr-batch's classic or CSV input, as a DataFrame
simulate       the year, station and calendar tables of smr-batch, as DataFrames
simulate_grid  the model over numpy grids of monthly values, as named arrays

MOISTURE_REGIMES[code] and TEMPERATURE_REGIMES[code] name the small integer
codes of the grid outputs; code 0 is missing (None).
"""

from smr._tables import (
    BadRecordError,
    BadRecordWarning,
    InputWarning,
    RowOrderWarning,
    SimulationResult,
    read_climate,
    simulate,
)
from smr._grid import simulate_grid
from smr._common import MOISTURE_REGIMES, TEMPERATURE_REGIMES, COUNT_NAMES, PlausibilityWarning

__all__ = [
    "BadRecordError",
    "BadRecordWarning",
    "COUNT_NAMES",
    "InputWarning",
    "MOISTURE_REGIMES",
    "PlausibilityWarning",
    "RowOrderWarning",
    "SimulationResult",
    "TEMPERATURE_REGIMES",
    "read_climate",
    "simulate",
    "simulate_grid",
]
