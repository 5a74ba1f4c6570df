"""Ctrl-C during a long call ends it promptly with KeyboardInterrupt, no thread left running."""

import json
import signal
import subprocess
import sys
from pathlib import Path

import pytest

# The child: runs the call once whole, for its length, then again, saying
# when the extension's function has been entered, and reports how the second
# call ended.
CHILD = r"""
import json, os, sys, time
sys.path.insert(0, sys.argv[2])
import numpy as np
import smr
from smr import _core
from test_grid import synthetic_grid
from test_threads import grid_frame

kind, folder = sys.argv[1], sys.argv[3]
if kind == "simulate_grid":
    t, p, lat = synthetic_grid(80, (50, 50), seed=3)
    call = lambda: smr.simulate_grid(t, p, lat, threads=2)
elif kind == "simulate_table":
    climate = grid_frame()
    climate = climate.assign(year=climate["year"] + 1900)
    call = lambda: smr.simulate(climate, threads=2)
else:
    path = os.path.join(folder, "climate.csv")
    grid_frame().iloc[:25000].to_csv(path, index=False)
    call = lambda: smr.read_climate([path] * 4)

small_t, small_p, small_lat = synthetic_grid(2, (3, 3), seed=5)
small = lambda: smr.simulate_grid(small_t, small_p, small_lat, threads=2)["moisture_regime"]
before = small()

real = getattr(_core, kind)
span = {}
def watched(*args, **kwargs):
    print("inside", flush=True)
    span["start"] = time.perf_counter()
    try:
        return real(*args, **kwargs)
    finally:
        span["end"] = time.perf_counter()
setattr(_core, kind, watched)

call()
print(json.dumps({"whole": span["end"] - span["start"]}), flush=True)
threads = len(os.listdir("/proc/self/task"))
try:
    call()
    report = {"interrupted": False, "took": span["end"] - span["start"]}
except KeyboardInterrupt:
    report = {"interrupted": True, "took": span["end"] - span["start"], "threads_before": threads,
              "threads_after": len(os.listdir("/proc/self/task"))}
    setattr(_core, kind, real)
    report["usable"] = bool(np.array_equal(small(), before))
print(json.dumps(report), flush=True)
"""


@pytest.mark.parametrize("kind", ["simulate_grid", "simulate_table", "read_climate"])
def test_sigint_during_a_long_call_raises_keyboard_interrupt_promptly(tmp_path, kind):
    tests = Path(__file__).resolve().parent
    child = subprocess.Popen([sys.executable, "-c", CHILD, kind, str(tests), str(tmp_path)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "inside", child.stderr.read()
        whole = json.loads(child.stdout.readline())["whole"]
        assert child.stdout.readline().strip() == "inside", child.stderr.read()
        # A fifth of the way into the call: the model is at work, on its threads.
        signal_at = 0.2 * whole
        try:
            child.wait(timeout=signal_at)
        except subprocess.TimeoutExpired:
            pass
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=300)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert child.returncode == 0, err
    report = json.loads(out.splitlines()[-1])
    assert report["interrupted"], \
        f"{kind}: the call ended ({report['took']:.2f} s) before SIGINT came at {signal_at:.2f} s"
    # Without a look between blocks, the interrupt waits for the whole call.
    assert report["took"] < 0.6 * whole, \
        f"{kind}: interrupted after {report['took']:.2f} s of a {whole:.2f} s call"
    assert report["threads_after"] == report["threads_before"], report
    assert report["usable"], "the module gives other results after the interrupt"
