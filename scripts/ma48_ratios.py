#!/usr/bin/env python3
"""Runs bench_ma48_newton once (repetitions interleaved) and prints, for each
Newton matrix, the time of factorize + 2 solves with the kernel's MA48
routines over the better of UMFPACK and KLU measured in the same run
(medians), the method the kernel chose and the time of its analysis.
Usage: ma48_ratios.py <build dir> [repetitions]"""
import json
import os
import re
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
reps = sys.argv[2] if len(sys.argv) > 2 else "5"
exe = os.path.join(build, "bench", "bench_ma48_newton")
out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=" + reps,
                      "--benchmark_filter=/(ma48|umfpack|klu|ma48_analyse)$",
                      "--benchmark_min_time=0.3", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true"],
                     check=True, capture_output=True, text=True).stdout
median, method = {}, {}
for b in json.loads(out)["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    median[b["run_name"]] = b["real_time"]
    if "method" in b:
        method[b["run_name"]] = int(b["method"])
methods = {1: "left-looking", 2: "multifrontal (sym)", 3: "multifrontal (unsym)"}
problems = sorted({re.match(r"Newton/([^/]+)/", n).group(1) for n in median})
print(f"{'matrix':10s} {'ma48 ms':>8s} {'umfpack':>8s} {'klu':>8s} {'ratio':>6s} "
      f"{'analyse ms':>10s}  method")
for p in problems:
    ours, umf, klu = (median[f"Newton/{p}/{k}"] for k in ("ma48", "umfpack", "klu"))
    print(f"{p:10s} {ours:8.3f} {umf:8.3f} {klu:8.3f} {ours / min(umf, klu):6.2f} "
          f"{median[f'Newton/{p}/ma48_analyse']:10.1f}  {methods[method[f'Newton/{p}/ma48']]}")
