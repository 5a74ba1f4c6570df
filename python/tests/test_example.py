"""docs/python_example.py, the worked example of the docs, still runs and maps what it says."""

import importlib.util

import numpy as np

from conftest import SOURCE_DIR

import matplotlib  # noqa: F401  (the example draws its map; a missing package fails here)
import xarray  # noqa: F401


def load_example():
    found = importlib.util.spec_from_file_location("python_example",
                                                   SOURCE_DIR / "docs" / "python_example.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def test_the_worked_example_maps_land_cells_and_leaves_the_sea_missing(tmp_path):
    example = load_example()
    ds = example.synthetic_climate(years=2)
    assert ds.tas.attrs["units"] == "K" and ds.pr.attrs["units"] == "kg m-2 s-1"
    import smr.xarray
    regimes = smr.xarray.classify(ds)
    station = regimes.station_moisture_regime.values
    sea = np.isnan(ds.tas.values).any(axis=0)
    np.testing.assert_array_equal(station == 0, sea)
    assert len(np.unique(station[~sea])) >= 4
    path = tmp_path / "map.png"
    example.draw(regimes, path)
    assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
