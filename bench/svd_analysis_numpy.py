#!/usr/bin/python3
"""Gain-matrix screening with batched numpy.linalg.svd, next to the
library's bench_svd_analysis measured in the same run.

Usage: svd_analysis_numpy.py [path/to/bench_svd_analysis]

Both screen every k x k sub-matrix of a dense random gain matrix (60 x 60
with k = 2, 30 x 30 with k = 3). The dense analysis skips candidates with a
zero row or column (for k = 2 any zero entry), takes the condition number
from the singular values with the 3e-14 and 1e14 limits and, for k = 2,
the relative-gain limit 1e12, and keeps those above 100. The sparse
analysis decomposes every candidate and applies only the two limits.
Prints candidates per second of each and the ratio library / NumPy. Runs
on one core.
"""
import os

for var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[var] = "1"

import itertools
import json
import subprocess
import sys
import time

import numpy as np

THRESHOLD = 100.0


def screen(g, k, sparse=False, chunk=200000):
    """Number of candidates, of analysed candidates and of findings."""
    m, n = g.shape
    rows = np.array(list(itertools.combinations(range(m), k)), dtype=np.intp)
    cols = np.array(list(itertools.combinations(range(n), k)), dtype=np.intp)
    per_chunk = max(1, chunk // len(cols))
    analysed = findings = 0
    for start in range(0, len(rows), per_chunk):
        rs = rows[start:start + per_chunk]
        # W[r, c] = g[rs[r]][:, cols[c]], shape (len(rs), len(cols), k, k)
        w = g[rs[:, None, :, None], cols[None, :, None, :]].reshape(-1, k, k)
        zero = np.abs(w) < 1e-15
        if sparse:
            keep = np.ones(len(w), dtype=bool)
        elif k == 2:
            keep = ~zero.any(axis=(1, 2))
        else:
            keep = ~(zero.all(axis=1).any(axis=1) | zero.all(axis=2).any(axis=1))
        w = w[keep]
        analysed += len(w)
        s = np.linalg.svd(w, compute_uv=False)
        small = s[:, -1]
        with np.errstate(divide="ignore", invalid="ignore"):
            cond = np.where(small > 3e-14, s[:, 0] / small, 0.0)
            cond[cond > 1e14] = 0.0
            if k == 2 and not sparse:
                a, b, c, d = w[:, 0, 0], w[:, 0, 1], w[:, 1, 0], w[:, 1, 1]
                rga = np.where((a == 0) | (d == 0), np.inf, 1.0 / (1.0 - (b * c) / (a * d)))
                cond[~(np.abs(rga) < 1e12)] = 0.0
        findings += int(np.count_nonzero(cond > THRESHOLD))
    return len(rows) * len(cols), analysed, findings


def numpy_rate(order, k, sparse, repeats=2):
    g = np.random.default_rng(42).uniform(-1, 1, (order, order))
    best = float("inf")
    for _ in range(repeats):
        t = time.perf_counter()
        total, _, found = screen(g, k, sparse)
        best = min(best, time.perf_counter() - t)
    return total / best, found


def library_rates(bench):
    out = subprocess.run(
        [bench, "--benchmark_filter=BM_(Dense|Sparse)Analysis", "--benchmark_format=json",
         "--benchmark_repetitions=1"],
        check=True, capture_output=True, text=True).stdout
    rates = {}
    for b in json.loads(out)["benchmarks"]:
        name = b["name"].split("/")
        order, k = (int(x) for x in name[1:3])
        rates[(name[0] == "BM_SparseAnalysis", order, k)] = (b["items_per_second"],
                                                             b.get("findings"))
    return rates


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else None
    lib = library_rates(bench) if bench else {}
    for sparse in (False, True):
        for order, k in ((60, 2), (30, 3)):
            rate, found = numpy_rate(order, k, sparse)
            kind = "sparse" if sparse else "dense"
            line = (f"{kind} {order} x {order}, k = {k}: NumPy {rate / 1e6:.3f} M candidates/s "
                    f"({found} findings)")
            if (sparse, order, k) in lib:
                lrate, lfound = lib[(sparse, order, k)]
                found_text = f" ({lfound:.0f} findings)" if lfound is not None else ""
                line += f"; library {lrate / 1e6:.3f} M/s{found_text}; ratio {lrate / rate:.1f}"
            print(line, flush=True)


if __name__ == "__main__":
    main()
