#!/usr/bin/env python3
"""Runs bench_sparse_cholesky once and prints, for each matrix, the time of
CholeskySolver over CHOLMOD's time measured in the same run (median of the
repetitions). Usage: cholesky_ratios.py <build dir> [repetitions]"""
import json
import os
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
reps = sys.argv[2] if len(sys.argv) > 2 else "5"
exe = os.path.join(build, "bench", "bench_sparse_cholesky")
env = dict(os.environ, OMP_THREAD_LIMIT="1")  # CHOLMOD serial, as our library is
out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=" + reps,
                      "--benchmark_report_aggregates_only=true"],
                     env=env, check=True, capture_output=True, text=True).stdout
median = {b["run_name"]: b["real_time"] for b in json.loads(out)["benchmarks"]
          if b.get("aggregate_name") == "median"}
names = {0: "2-D 100 x 100", 1: "2-D 317 x 316", 2: "3-D 31 x 31 x 31"}
for k, name in names.items():
    full = median[f"Library/{k}"] / median[f"Cholmod/{k}/0"]
    refac = median[f"LibraryRefactorize/{k}"] / median[f"Cholmod/{k}/1"]
    print(f"{name:18s} analyse+factorize+solve {full:5.2f}   factorize+solve {refac:5.2f}")
