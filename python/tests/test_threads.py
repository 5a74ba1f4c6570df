"""The interpreter lock is released while the model runs: other Python threads go on."""

import sys
import threading
import time

import numpy as np
import pandas as pd
import pytest

import smr
from smr import _core
from test_grid import synthetic_grid

YEARS, SHAPE = 40, (50, 50)  # 100,000 station-years: a long call on one thread


def grid_frame():
    """The synthetic grid as a climate frame: one station per cell."""
    t, p, lat = synthetic_grid(YEARS, SHAPE, seed=3)
    cells = int(np.prod(SHAPE))
    frame = {"station": np.repeat([f"cell {c}" for c in range(cells)], YEARS),
             "year": np.tile(np.arange(1, YEARS + 1), cells),
             "latitude": np.repeat(lat.reshape(-1), YEARS)}
    by_cell_t = np.moveaxis(t, 0, -2).reshape(-1, 12)
    by_cell_p = np.moveaxis(p, 0, -2).reshape(-1, 12)
    for m in range(12):
        frame[f"t{m + 1:02d}"] = by_cell_t[:, m]
        frame[f"p{m + 1:02d}"] = by_cell_p[:, m]
    return pd.DataFrame(frame)


def grid_call(tmp_path):
    t, p, lat = synthetic_grid(YEARS, SHAPE, seed=3)
    return "simulate_grid", lambda: smr.simulate_grid(t, p, lat, threads=1)


def table_call(tmp_path):
    climate = grid_frame()
    return "simulate_table", lambda: smr.simulate(climate, threads=1)


def read_call(tmp_path):
    path = tmp_path / "climate.csv"
    grid_frame().to_csv(path, index=False)
    return "read_climate", lambda: smr.read_climate(path)


@pytest.mark.parametrize("make", [grid_call, table_call, read_call])
def test_another_python_thread_runs_during_the_model_call(monkeypatch, tmp_path, make):
    """A thread stamps the clock in a loop while the extension's function runs.

    With the lock held for the call, no stamp falls inside it but at its
    edges (where the interpreter may switch threads), so the longest gap
    between stamps spans nearly the whole call; with the lock released, the
    longest gap is a small part of it.
    """
    name, call = make(tmp_path)
    real = getattr(_core, name)
    span = {}

    def watched(*args, **kwargs):
        span["start"] = time.perf_counter()
        try:
            return real(*args, **kwargs)
        finally:
            span["end"] = time.perf_counter()

    monkeypatch.setattr(_core, name, watched)
    stamps = []
    stop = threading.Event()

    def stamp():
        while not stop.is_set():
            stamps.append(time.perf_counter())

    switch = sys.getswitchinterval()
    sys.setswitchinterval(0.0005)
    thread = threading.Thread(target=stamp, daemon=True)
    try:
        thread.start()
        call()
    finally:
        stop.set()
        thread.join()
        sys.setswitchinterval(switch)
    start, end = span["start"], span["end"]
    inside = [start] + [s for s in stamps if start < s < end] + [end]
    longest = float(np.max(np.diff(inside)))
    assert longest < 0.5 * (end - start), \
        f"{name}: no Python thread ran for {longest:.3f} s of a {end - start:.3f} s call"
