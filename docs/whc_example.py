#!/usr/bin/python3
"""The worked example of docs/model.md: the example stations simulated for
every water holding capacity from 25 to 300 mm with smr-batch's --whc-sweep,
the station table pivoted by WHC with pandas, the capacities at which a
station's regime changes, and a picture of them. Remakes docs/whc-example.png:

    /usr/bin/python3 docs/whc_example.py [--smr-batch build/batch/smr-batch] [OUTPUT.png]
"""
import argparse
import io
import os
import subprocess

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import pandas as pd  # noqa: E402
from matplotlib.colors import ListedColormap  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REGIMES = ["ARIDIC", "XERIC", "USTIC", "UDIC", "PERUDIC", "UNDEFINED"]
# The regime colours every smr picture and map uses, dry to wet.
COLOURS = ["#f2d48c", "#d6a05c", "#9cc47e", "#4a9a8c", "#08306b", "#9e9e9e"]


def station_table(smr_batch, climate, sweep):
    run = subprocess.run([smr_batch, "--quiet", "--whc-sweep", sweep, "--stations", "-", climate],
                         check=True, capture_output=True, text=True)
    return pd.read_csv(io.StringIO(run.stdout))


def changes(pivot):
    """For each station, the capacities at which its regime differs from the one below."""
    found = {}
    for station, row in pivot.iterrows():
        steps = [(whc, before, after) for (whc, after), before in zip(row.items(), row.shift())
                 if isinstance(before, str) and after != before]
        found[station] = steps
    return found


def draw(pivot, path):
    codes = pivot.apply(lambda column: column.map(REGIMES.index))
    fig, ax = plt.subplots(figsize=(8, 0.55 * len(pivot) + 1.4), dpi=110)
    ax.pcolormesh(codes.values, cmap=ListedColormap(COLOURS), vmin=-0.5, vmax=len(REGIMES) - 0.5,
                  edgecolors="white", linewidth=1)
    ax.set_xticks([i + 0.5 for i in range(len(pivot.columns))])
    ax.set_xticklabels([f"{w:g}" for w in pivot.columns])
    ax.set_yticks([i + 0.5 for i in range(len(pivot.index))])
    ax.set_yticklabels(pivot.index)
    ax.invert_yaxis()
    ax.set_xlabel("water holding capacity, mm")
    ax.set_title("Station soil moisture regime by water holding capacity", fontsize=10)
    used = [r for r in REGIMES if (pivot == r).any().any()]
    ax.legend(handles=[Patch(color=COLOURS[REGIMES.index(r)], label=r) for r in used],
              loc="upper left", bbox_to_anchor=(1.01, 1), frameon=False, fontsize=8)
    fig.tight_layout()
    fig.savefig(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--smr-batch", default=os.path.join(HERE, "..", "build", "batch",
                                                            "smr-batch"))
    parser.add_argument("--climate", default=os.path.join(HERE, "..", "examples", "climate.dat"))
    parser.add_argument("output", nargs="?", default=os.path.join(HERE, "whc-example.png"))
    args = parser.parse_args()
    stations = station_table(args.smr_batch, args.climate, "25:300:25")
    stations["station"] = stations["station"].str.strip()
    pivot = stations.pivot(index="station", columns="whc", values="moisture_regime")
    print(pivot.to_string())
    for station, steps in changes(pivot).items():
        said = ", ".join(f"{b} to {a} at {w:g} mm" for w, b, a in steps) or "none"
        print(f"{station}: {said}")
    draw(pivot, args.output)
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
