"""Sweeps on a dask.distributed cluster: the combinations are split into
shards as ``sporavel-batch --shard K/M`` splits them (combination i goes to
shard i mod M), every shard runs on a worker from the scenario's saved-file
bytes, and the rows are merged back into index order."""

import numpy as np

_KEYS = ("columns", "index", "varied", "outcome", "header", "lines", "total", "seasons", "cancelled")


def run_shard(data, pairs, years, until, jobs, shard, shards):
    """Runs one shard of a sweep (on a worker); plain data comes back."""
    from sporavel import Scenario

    s = Scenario.from_bytes(data)
    out = s._session.sweep(pairs, years, until, jobs, shard, shards, None, 1.0)
    return {key: out[key] for key in _KEYS}


def merge(parts, total):
    """One result from the shards' outputs, rows in index order."""
    from sporavel import SweepResult

    first = parts[0]
    index = np.concatenate([p["index"] for p in parts])
    order = np.argsort(index, kind="stable")
    varied = []
    for v in range(len(first["varied"])):
        if isinstance(first["varied"][v], list):
            values = [x for p in parts for x in p["varied"][v]]
            varied.append([values[i] for i in order])
        else:
            varied.append(np.concatenate([p["varied"][v] for p in parts])[order])
    outcome = np.concatenate([p["outcome"].reshape(-1, 10) for p in parts])[order]
    lines = [line for p in parts for line in p["lines"].splitlines(keepends=True)]
    body = b"".join(lines[i] for i in order)
    seasons = sum(p["seasons"] for p in parts)
    partial = len(index) < total or any(p["cancelled"] for p in parts)
    return SweepResult(
        first["columns"], index[order], varied, outcome, first["header"], body, total, seasons, partial
    )


def sweep_on_cluster(client, s, pairs, years, until, jobs, report):
    from dask.distributed import as_completed

    total = s._session.sweep_size(pairs, years, until)  # checks the sweep before anything is sent
    threads = max(1, sum(client.nthreads().values()))
    shards = int(max(1, min(total, 4 * threads)))
    data = s.to_bytes()
    futures = [
        client.submit(run_shard, data, pairs, years, until, jobs, k, shards, pure=False) for k in range(shards)
    ]
    parts = []
    try:
        for future in as_completed(futures):
            parts.append(future.result())
            if report:
                report(sum(len(p["index"]) for p in parts), total, sum(p["seasons"] for p in parts))
    except BaseException as error:
        client.cancel(futures)
        if parts:
            error.result = merge(parts, total)
        raise
    return merge(parts, total)
