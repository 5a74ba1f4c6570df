"""Station names that are not UTF-8 are read as Windows-1252, told once per file."""

import warnings

import smr

HEADER = "station,year,latitude," + ",".join(
    [f"t{m:02d}" for m in range(1, 13)] + [f"p{m:02d}" for m in range(1, 13)])


def row(name, year):
    return f"{name},{year},40," + ",".join(["12"] * 12 + ["50"] * 12)


def test_read_climate_gives_utf8_names_and_one_warning_per_file(tmp_path):
    path = tmp_path / "excel.csv"
    lines = [HEADER, row("Plain", 1), row("\u00c9vora", 1), row("\u00c9vora", 2), row("Z\u00fcrich", 1)]
    path.write_bytes(("\n".join(lines) + "\n").encode("cp1252"))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        climate = smr.read_climate([path, path])
    assert list(climate["station"]) == ["Plain", "\u00c9vora", "\u00c9vora", "Z\u00fcrich"] * 2
    told = [str(w.message) for w in caught if w.category is smr.InputWarning]
    assert told == [f"{path}:3: warning: a station name that is not UTF-8, read as Windows-1252 "
                    "(as are the file's other such names); save the file as UTF-8 to be sure of "
                    "them"] * 2
