#!/usr/bin/env python3
"""The Python package's speed next to the C++ it calls.

  1. One default season (Dithiocarbamate and Benzimidazole, 4
     subpopulations) through Scenario.run(), against season_bench's
     DefaultSeasonTwoFungicides: the same copy, set-up and 140 days, plus
     the day records as numpy arrays. Target: at most 50 us more a season.
  2. A sweep of 1,000 combinations x 10 seasons through sporavel.sweep(),
     against `sporavel-batch --vary ... --sweep-csv` of the same sweep.
     Target: Python at 95 % of the batch runner's speed or better.

    PYTHONPATH=BUILD/python /usr/bin/python3 bench/python_bench.py BUILD [--rounds N]

BUILD must hold bench/season_bench and src/sporavel-batch (Release).
"""

import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import sporavel

SWEEP = {"dose3": "0.05 to 1 in 40 steps", "latentPeriod": "5 to 14 in 25 steps"}  # 1,000 combinations
YEARS = 10


def cpp_season(build):
    """season_bench's median of its nine repetitions of a default season, in seconds."""
    out = subprocess.run(
        [os.path.join(build, "bench", "season_bench"), "--benchmark_filter=DefaultSeasonTwoFungicides",
         "--benchmark_format=json"],
        check=True, capture_output=True, text=True,
    ).stdout
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            return b["cpu_time"] * scale
    raise RuntimeError("no median in season_bench's output")


def python_season(base, repetitions=9, n=300):
    """The same through Scenario.run() (a copy of the defaults, then run()):
    the median of nine repetitions, in seconds of this thread's processor
    time (as season_bench's cpu_time: other work on a busy machine counts
    less)."""
    times = []
    for _ in range(repetitions):
        start = time.thread_time()
        for _ in range(n):
            s = base.copy()
            s.run()
        times.append((time.thread_time() - start) / n)
    return statistics.median(times)


def batch_sweep(build, path):
    args = [os.path.join(build, "src", "sporavel-batch"), "--years", str(YEARS)]
    for name, values in SWEEP.items():
        args += ["--vary", f"{name}={values}"]
    with tempfile.TemporaryDirectory() as folder:
        csv = os.path.join(folder, "sweep.csv")
        start, cpu = time.perf_counter(), children_cpu()
        subprocess.run(args + ["--sweep-csv", csv, path], check=True)
        took = (time.perf_counter() - start, children_cpu() - cpu)
        with open(csv, "rb") as f:
            return took, f.read()


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def python_sweep(s):
    start, cpu = time.perf_counter(), time.process_time()
    result = sporavel.sweep(s, SWEEP, years=YEARS)
    took = (time.perf_counter() - start, time.process_time() - cpu)
    return took, result.to_csv().encode()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()
    build = os.path.abspath(options.build)

    base = sporavel.Scenario()
    base.selected = (1, 3)
    cpp, py = [], []
    for _ in range(options.rounds):  # alternated, so both see the same machine
        cpp.append(cpp_season(build))
        py.append(python_season(base))
    c, p = statistics.median(cpp), statistics.median(py)
    print(f"one default season: C++ {c * 1e6:.1f} us, Python run() {p * 1e6:.1f} us, "
          f"difference {(p - c) * 1e6:+.1f} us (target at most +50 us); by round: "
          + ", ".join(f"{(b - a) * 1e6:+.0f}" for a, b in zip(cpp, py)))

    example = os.path.join(sporavel._examples_dir(), "MIXTURE.SSN")
    s = sporavel.load(example)
    batch_times, python_times = [], []
    for _ in range(options.rounds):  # alternated, so both see the same machine
        took, batch_csv = batch_sweep(build, example)
        batch_times.append(took)
        took, python_csv = python_sweep(s)
        python_times.append(took)
        if python_csv != batch_csv:
            sys.exit("the sweeps' CSV files differ")
    for k, what in ((0, "wall-clock"), (1, "processor")):
        b = statistics.median(t[k] for t in batch_times)
        p = statistics.median(t[k] for t in python_times)
        print(f"1,000 combinations x {YEARS} seasons, {what} time: sporavel-batch {b:.3f} s, Python {p:.3f} s, "
              f"Python at {100 * b / p:.1f} % of the batch runner's speed (target 95 %)")


if __name__ == "__main__":
    main()
