"""Loads every table of one smr-batch run the way batch/README.md shows.

Runs the README's pandas code (the python block under "Loading the tables")
on the tables of a run over a CSV made from two_stations.csv with the id
07250 and a station named NA, and checks the documented types.
Usage: read_back.py SMR_BATCH SOURCE_DIR (pandas: Debian's python3-pandas).
"""
import os
import re
import subprocess
import sys
import tempfile

import pandas as pd

program, source = sys.argv[1], sys.argv[2]
readme = open(os.path.join(source, "batch", "README.md"), encoding="utf-8").read()
code = re.search(r"### Loading the tables.*?```python\n(.*?)```", readme, re.S).group(1)
csv = open(os.path.join(source, "batch", "testdata", "two_stations.csv")).read()
csv = csv.replace("PLF1", "07250").replace("BETA,", "NA,")

with tempfile.TemporaryDirectory() as folder:
    os.chdir(folder)
    with open("in.csv", "w") as f:
        f.write(csv)
    subprocess.run([program, "--quiet", "--years", "years.csv", "--stations", "stations.csv",
                    "--calendars", "calendars.csv", "in.csv"], check=True)
    subprocess.run([program, "--quiet", "--stations", "stations.jsonl", "in.csv"], check=True)
    tables = {}
    exec(code, tables)

years, stations, calendars = tables["years"], tables["stations"], tables["calendars"]
stations_json = tables["stations_json"]
failures = []


def check(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: {actual!r}, expected {expected!r}")


for name, table in [("years", years), ("stations", stations), ("calendars", calendars),
                    ("stations_json", stations_json)]:
    check(f"{name}.station", str(table["station"].dtype), "string")
    check(f"{name}.code", str(table["code"].dtype), "string")
    check(f"{name} stations", list(dict.fromkeys(table["station"])), ["ALPHA", "NA"])
    check(f"{name} codes", list(dict.fromkeys(table["code"])), ["07250", "BT2"])
for name, table in [("years", years), ("stations", stations), ("calendars", calendars)]:
    check(f"{name}.moisture_regime", str(table["moisture_regime"].dtype), "category")
    check(f"{name} moisture categories", list(table["moisture_regime"].cat.categories),
          ["ARIDIC", "XERIC", "USTIC", "UDIC", "PERUDIC", "UNDEFINED"])
for name, table in [("years", years), ("stations", stations)]:
    check(f"{name}.temperature_regime", str(table["temperature_regime"].dtype), "category")
    check(f"{name}.latitude", str(table["latitude"].dtype), "float64")
    check(f"{name}.longitude", str(table["longitude"].dtype), "float64")
check("years.year", str(years["year"].dtype), "int64")
check("years.condition_01", str(years["condition_01"].dtype), "bool")
check("years.pet_06", str(years["pet_06"].dtype), "float64")
check("years rows", len(years), 3)
check("calendars.day_360", str(calendars["day_360"].dtype), "int64")
for name, table in [("stations", stations), ("stations_json", stations_json)]:
    check(f"{name}.frequent_01", str(table["frequent_01"].dtype), "boolean")
    check(f"{name} one-year frequent_01", bool(pd.isna(table["frequent_01"].iloc[1])), True)
    check(f"{name} one-year frequency_01", bool(pd.isna(table["frequency_01"].iloc[1])), True)
    check(f"{name}.frequency_01", str(table["frequency_01"].dtype), "float64")
    check(f"{name}.years", list(table["years"]), [2, 1])
    check(f"{name}.longitude", list(table["longitude"]), [-88.25, -70.66666666666667])
check("stations.annual_pet", str(stations["annual_pet"].dtype), "float64")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
