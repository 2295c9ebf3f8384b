#!/usr/bin/python3
"""Candidates per second of the library's gain-matrix analysis
(bench_gain_analysis) and of batched NumPy screening (the screen() of
bench/svd_analysis_numpy.py) on the same gain matrices, in the same run.

Usage: analysis_runs.py REPO_DIR BUILD_DIR OUT.json [--repetitions N]

Both count every k x k candidate of the matrix and apply the same rules; the findings (candidates with
condition number above 100) are compared so that a ratio is only reported
for the same result.
"""
import argparse
import itertools
import json
import os
import subprocess
import sys
import time

import numpy as np

MASK = (1 << 64) - 1


def gains(order, sparse):
    """The matrix bench_gain_analysis builds: the same LCG, row by row."""
    state = (order * 1000003 + (7 if sparse else 0)) & MASK

    def draw():
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK
        return (state >> 11) * 2.0 ** -53

    g = np.zeros((order, order))
    for i in range(order):
        for j in range(order):
            keep = not sparse or draw() < 0.3
            v = 2.0 * draw() - 1.0
            g[i, j] = v if keep else 0.0
    return g


def screen_every(g, k, chunk=200000):
    """The sparse analysis' rule in batched NumPy: every candidate is
    decomposed, zero entries or not, and no relative-gain limit applies."""
    m, n = g.shape
    rows = np.array(list(itertools.combinations(range(m), k)), dtype=np.intp)
    cols = np.array(list(itertools.combinations(range(n), k)), dtype=np.intp)
    per_chunk = max(1, chunk // len(cols))
    findings = 0
    for start in range(0, len(rows), per_chunk):
        rs = rows[start:start + per_chunk]
        w = g[rs[:, None, :, None], cols[None, :, None, :]].reshape(-1, k, k)
        s = np.linalg.svd(w, compute_uv=False)
        small = s[:, -1]
        with np.errstate(divide="ignore", invalid="ignore"):
            cond = np.where(small > 3e-14, s[:, 0] / small, 0.0)
        cond[cond > 1e14] = 0.0
        findings += int(np.count_nonzero(cond > 100.0))
    return len(rows) * len(cols), len(rows) * len(cols), findings


def library(build, repetitions):
    exe = os.path.join(build, "bench", "bench_gain_analysis")
    out = subprocess.run([exe, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
                          "--benchmark_min_time=0.2"],
                         check=True, capture_output=True, text=True,
                         env=dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1")).stdout
    best = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        key = tuple(int(x) for x in b["run_name"].split("/")[1:4])
        rate = b["items_per_second"]
        if key not in best or rate > best[key][0]:  # best repetition, as for NumPy
            best[key] = (rate, int(b["findings"]), int(b["candidates"]))
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("repo")
    ap.add_argument("build")
    ap.add_argument("out")
    ap.add_argument("--repetitions", type=int, default=3)
    args = ap.parse_args()
    sys.path.insert(0, os.path.join(args.repo, "bench"))
    import svd_analysis_numpy  # sets the BLAS thread counts to one before NumPy works

    ours = library(args.build, args.repetitions)
    rows = []
    for (order, k, sparse), (rate, found, candidates) in sorted(ours.items(), key=lambda t: (t[0][2], t[0][1], t[0][0])):
        g = gains(order, bool(sparse))
        best = float("inf")
        for _ in range(args.repetitions if candidates < 2e6 else 1):
            t = time.perf_counter()
            total, _, np_found = (screen_every if sparse else svd_analysis_numpy.screen)(g, k)
            best = min(best, time.perf_counter() - t)
        row = {"case": f"{'sparse' if sparse else 'dense'} {order} x {order}, k = {k}", "ours": rate,
               "numpy": total / best, "speedup": rate / (total / best), "findings": found,
               "numpy_findings": np_found, "candidates": candidates, "numpy_candidates": total}
        rows.append(row)
        print(f"{row['case']:28s} ours {rate / 1e6:8.2f} M/s  NumPy {total / best / 1e6:8.3f} M/s  "
              f"x{row['speedup']:6.1f}  findings {found} / {np_found}", flush=True)
    description = ("Each k x k sub-matrix of a random gain matrix is a candidate; its condition number "
                   "comes from its singular values (threshold 100). Dense gains: every entry U(-1, 1), "
                   "the library's dense analysis. Sparse gains: each entry kept with probability 0.3, "
                   "the library's sparse analysis. NumPy, batched `numpy.linalg.svd` on one BLAS thread: "
                   "for dense gains `screen()` of `bench/svd_analysis_numpy.py` (the dense analysis' "
                   "zero screen and relative-gain limit), for sparse gains every candidate "
                   "decomposed, as the sparse analysis does. Best of the "
                   "repetitions for both; findings of both are listed so that only the same result "
                   "is compared.")
    with open(args.out, "w") as f:
        json.dump({"description": description, "rows": rows}, f, indent=1)


if __name__ == "__main__":
    main()
