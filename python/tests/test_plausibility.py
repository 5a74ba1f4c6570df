"""Values in other units than the model's are told as smr-batch tells them,
once per rule, and simulated as given."""

import warnings

import numpy as np
import pandas as pd
import pytest

import smr


def climate(stations):
    """One year of each (name, temperature, precipitation) station."""
    rows = []
    for name, t, p in stations:
        row = {"station": name, "year": 1990, "latitude": 10.0}
        row.update({f"t{m:02d}": t for m in range(1, 13)})
        row.update({f"p{m:02d}": p for m in range(1, 13)})
        rows.append(row)
    return pd.DataFrame(rows)


def told(call):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call()
    return result, [str(w.message) for w in caught if w.category is smr.PlausibilityWarning]


@pytest.mark.parametrize("stations, whc, expected", [
    ([("A", 25.0, 80.0), ("B", 12.0, 40.0)], 200.0, []),
    ([("A", 25.0, 80.0), ("F1", 80.0, 3.0), ("F2", 77.0, 3.0)], 200.0,
     ["climate: warning: every monthly temperature is above 40 \u00b0C at 2 of 3 stations "
      "(first: F1): degrees F?"]),
    ([("A", 25.0, 80.0), ("B", 12.0, 40.0)], 0.2,
     ["climate: warning: the WHC is below 10 mm at 2 of 2 stations (first: A): metres or "
      "centimetres?"]),
    ([("M", 15.0, 0.05)], 200.0,
     ["climate: warning: every monthly precipitation of every year is below 1 mm at 1 of 1 "
      "stations (first: M): metres?"]),
])
def test_simulate_warns_once_per_rule_and_simulates_the_values_given(stations, whc, expected):
    frame = climate(stations)
    result, messages = told(lambda: smr.simulate(frame, whc=whc, threads=1))
    assert [m[:len(e)] for m, e in zip(messages, expected)] == expected
    assert len(messages) == len(expected)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        quiet = smr.simulate(frame, whc=whc, threads=2)
    pd.testing.assert_frame_equal(result.years, quiet.years)


def test_simulate_grid_checks_a_sample_of_cells():
    years, rows, columns = 2, 40, 60
    t = np.full((years, rows, columns, 12), 15.0, np.float32)
    p = np.full((years, rows, columns, 12), 50.0, np.float32)
    t[:, 10:, :, :] = 70.0  # degrees F from the eleventh row on
    t[:, 0, 0, :] = np.nan  # a missing cell is not held against its grid
    p[:, 0, 0, :] = np.nan
    _, messages = told(lambda: smr.simulate_grid(t, p, 45.0, threads=1))
    assert len(messages) == 1
    message = messages[0]
    assert message.startswith("temperature: warning: every monthly temperature is above 40 \u00b0C at ")
    sampled = int(message.split(" of ")[1].split(" ")[0])
    held = int(message.split(" at ")[1].split(" ")[0])
    assert 1000 <= sampled <= 2400 and 0.7 * sampled < held < 0.8 * sampled, message
    first = int(message.split("(first: cell ")[1].split(")")[0])
    assert 10 * columns <= first < 11 * columns, message  # in C order over the cell axes
    _, none = told(lambda: smr.simulate_grid(t[:, :10], p[:, :10], 45.0, threads=1))
    assert none == []
