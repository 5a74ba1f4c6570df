"""Shared helpers: smr-batch from the build folder, and its CSV outputs read as text."""

import csv
import os
import subprocess
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

SOURCE_DIR = Path(os.environ.get("SMR_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BINARY_DIR = Path(os.environ.get("SMR_BINARY_DIR", SOURCE_DIR / "build"))
SMR_BATCH = BINARY_DIR / "batch" / "smr-batch"
EXAMPLE = SOURCE_DIR / "examples" / "climate.dat"


def read_csv_text(path):
    """A CSV file as its header and rows of strings, untouched."""
    with open(path, newline="", encoding="utf-8", errors="surrogateescape") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def run_batch(tmp_path, inputs, *options):
    """Runs smr-batch; returns the (header, rows) of each table and its standard error."""
    if not SMR_BATCH.exists():
        pytest.fail(f"smr-batch not built at {SMR_BATCH}")
    outputs = {kind: tmp_path / f"{kind}.csv" for kind in ("years", "stations", "calendars")}
    command = [str(SMR_BATCH), "--quiet"]
    for kind, path in outputs.items():
        command += [f"--{kind}", str(path)]
    command += list(options) + [str(p) for p in inputs]
    done = subprocess.run(command, capture_output=True, text=True, errors="surrogateescape")
    assert done.returncode == 0, done.stderr
    return {kind: read_csv_text(path) for kind, path in outputs.items()}, done.stderr


def expected_value(text, dtype):
    """The value a CSV cell of smr-batch stands for, in the frame's dtype."""
    if text == "":
        return None
    kind = getattr(dtype, "kind", None)
    if isinstance(dtype, pd.BooleanDtype) or dtype == np.bool_:
        assert text in ("true", "false"), text
        return text == "true"
    if isinstance(dtype, pd.Float32Dtype) or dtype == np.float32:
        return np.float32(float(text))
    if dtype == np.float64:
        return float(text)
    if kind in ("i", "u"):
        return int(text)
    return text


def assert_frame_equals_csv(frame, table, label):
    """Columns, row count and every value of `frame` equal smr-batch's CSV table."""
    header, rows = table
    assert list(frame.columns) == header, label
    assert len(frame) == len(rows), label
    for j, name in enumerate(header):
        column = frame[name]
        for i, row in enumerate(rows):
            want = expected_value(row[j], column.dtype)
            got = column.iloc[i]
            where = f"{label}: row {i} column {name}"
            if want is None:
                assert pd.isna(got), f"{where}: {got!r} where the CSV is empty"
            else:
                assert not pd.isna(got), f"{where}: missing where the CSV has {row[j]!r}"
                assert got == want, f"{where}: {got!r} != {row[j]!r}"
