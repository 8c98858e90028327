"""Sweeps: in parallel threads, progress, Ctrl+C, and on a dask cluster."""
import _thread
import threading
import time

import numpy as np
import pytest

import sporavel

LONG = {"dose3": "0.05 to 1 in 40 steps", "latentPeriod": "5 to 14 in 10 steps"}  # 400 combinations


def test_two_sweeps_in_two_threads_run_at_the_same_time(mixture):
    """Each sweep's first progress report waits until the other sweep is
    running too: with the interpreter held by either, neither gets there."""
    vary = {"dose3": "0.125 to 1 in 8 steps"}
    meeting = threading.Barrier(2, timeout=20)
    results = {}
    met = []

    def run(key):
        first = []

        def progress(done, total, seasons):
            if not first:
                first.append(done)
                meeting.wait()
                met.append(key)

        results[key] = sporavel.sweep(mixture, vary, years=60, jobs=1, progress=progress, progress_interval=0.0)

    threads = [threading.Thread(target=run, args=(k,)) for k in "ab"]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(met) == ["a", "b"]
    assert results["a"].to_csv() == results["b"].to_csv()
    assert results["a"].to_csv() == sporavel.sweep(mixture, vary, years=60, jobs=2).to_csv()


def test_progress_reports_rise_to_the_total(mixture):
    reports = []
    result = sporavel.sweep(mixture, {"dose3": [0.25, 0.5, 1]}, years=30, jobs=1,
                            progress=lambda *r: reports.append(r), progress_interval=0.0)
    assert reports[-1] == (3, 3, 90)
    assert all(a[0] <= b[0] and a[2] <= b[2] for a, b in zip(reports, reports[1:]))
    assert not result.partial and result.seasons == 90


def test_ctrl_c_stops_a_sweep_and_keeps_the_finished_rows(mixture):
    timer = threading.Timer(0.4, _thread.interrupt_main)
    timer.start()
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt) as caught:
        sporavel.sweep(mixture, LONG, years=30, jobs=2)
    stopped = time.monotonic() - started
    timer.join()
    partial = caught.value.result
    assert partial.partial and len(partial) < partial.total == 400
    # A generous bound for a busy machine; the sweep itself needs many seconds.
    assert stopped < 0.4 + 2.0
    # The rows that finished are the full sweep's rows.
    if len(partial):
        indices = list(partial["index"])
        assert indices == sorted(indices)
        again = sporavel.sweep(mixture, {"dose3": [float(partial["dose3"][0])],
                                         "latentPeriod": [float(partial["latentPeriod"][0])]}, years=30)
        assert again["total_profit"][0] == partial["total_profit"][0]


def test_an_exception_from_progress_stops_the_sweep(mixture):
    class Enough(Exception):
        pass

    def progress(done, total, seasons):
        if seasons > 0:
            raise Enough()

    with pytest.raises(Enough) as caught:
        sporavel.sweep(mixture, LONG, years=30, progress=progress, progress_interval=0.0)
    assert caught.value.result.partial


def test_result_columns(mixture):
    r = sporavel.sweep(mixture, {"select": [(3, 1), (3, 0)], "interval3": [7, 14], "latentPeriod": [8, 12.5]},
                       years=12, until=(3, 50))
    assert r.columns == ["index", "select", "interval3", "latentPeriod", "years_run", "out_of_control_year",
                         "effective_life", "total_profit", "mean_loss_percent", "final_resistance_1",
                         "final_resistance_2", "final_resistance_3", "final_resistance_4", "final_lesions"]
    assert list(r["select"]) == ["3/1"] * 4 + ["3/0"] * 4
    assert r["interval3"].dtype == np.int64 and list(r["interval3"][:4]) == [7, 7, 14, 14]
    assert list(r["latentPeriod"][:2]) == [8.0, 12.5]
    lines = r.to_csv().splitlines()[1:]
    for row, line in enumerate(lines):
        life = line.split(",")[6]
        assert (life == "") == bool(np.isnan(r["effective_life"][row]))
    frame = r.to_dataframe()
    assert frame.shape == (8, 14)


def test_a_sweep_on_a_dask_cluster_gives_the_local_result(mixture):
    distributed = pytest.importorskip("dask.distributed")
    vary = {"dose3": "0.125 to 1 doubling", "latentPeriod": "6 to 14 in 5 steps"}
    local = sporavel.sweep(mixture, vary, years=8, until=(3, 5))
    mixture.run(years=1, to_day=30)  # a season in progress travels too
    local_in_progress = sporavel.sweep(mixture, vary, years=8, until=(3, 5))
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        reports = []
        remote = sporavel.sweep(mixture, vary, years=8, until=(3, 5), client=client,
                                progress=lambda *r: reports.append(r))
        assert remote.to_csv() == local_in_progress.to_csv() != local.to_csv()
        assert not remote.partial and reports[-1][:2] == (20, 20)
        for column in remote.columns:
            assert np.array_equal(remote[column], local_in_progress[column], equal_nan=column != "select")


def test_a_scenario_running_in_one_thread_is_refused_in_another():
    s = sporavel.example("MIXTURE")
    worker = threading.Thread(target=lambda: s.run(years=400))
    refused = None
    worker.start()
    try:
        deadline = time.monotonic() + 10
        while refused is None and worker.is_alive() and time.monotonic() < deadline:
            try:
                s["dose3"] = 0.25
            except RuntimeError as error:
                refused = str(error)
    finally:
        worker.join()
    assert refused == "the scenario is running seasons in another thread"
    # A sweep of it afterwards sees the finished seasons, and works on a copy.
    before = s.to_bytes()
    sporavel.sweep(s, {"dose3": [0.25]}, years=1)
    assert s.to_bytes() == before


def test_a_real_sigint_stops_a_sweep_in_another_process():
    import os
    import signal
    import subprocess
    import sys

    code = f"""
import sys, time
import sporavel
s = sporavel.example("MIXTURE")
def progress(done, total, seasons):
    if seasons:
        print("running", flush=True)
try:
    sporavel.sweep(s, {LONG!r}, years=30, jobs=1, progress=progress, progress_interval=0.05)
except KeyboardInterrupt as stop:
    print("stopped", stop.result.partial, len(stop.result) < stop.result.total, time.monotonic(), flush=True)
"""
    child = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "running"
        sent = time.monotonic()
        os.kill(child.pid, signal.SIGINT)
        out, _ = child.communicate(timeout=30)
    finally:
        child.kill()
    last = out.strip().splitlines()[-1].split()
    assert last[:3] == ["stopped", "True", "True"] and child.returncode == 0
    assert float(last[3]) - sent < 2.0  # a generous bound; it stops in about 0.1 s


def test_keyboard_interrupt_stops_a_long_run_between_seasons(mixture):
    s = mixture  # never out of control: 5000 seasons take seconds
    timer = threading.Timer(0.3, _thread.interrupt_main)
    timer.start()
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        s.run(years=5000)
    stopped = time.monotonic() - started
    timer.join()
    assert stopped < 0.3 + 2.0  # a generous bound for a busy machine
    assert 1 <= s.year < 5000 and not s.in_progress  # stopped between two seasons
    assert s.run(years=1).seasons[0]["year"] == s.year  # and it goes on from there
