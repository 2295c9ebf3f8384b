#!/usr/bin/python3
"""Runs IntegerProgram::solve and Bonmin's branch and bound on the same
seeded set of small convex MIQPs and compares time and optimal value.

Usage: miqp_runs.py BUILD_DIR OUT.json [--count N] [--seed S] [--limit SECONDS]

A point counts as valid when it is integral (within 1e-6), within its
bounds and satisfies A x <= b to 1e-6 (relative to max(1, |b_i|)); the
optimal values agree when they are within 1e-6 relative to max(1, |f|).
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SHIFT = 0.010
SERIAL = {"OMP_NUM_THREADS": "1", "OPENBLAS_NUM_THREADS": "1"}


def read_problem(path):
    nums = open(path).read().split()
    n, m = int(nums[0]), int(nums[1])
    vals = [float(v) for v in nums[2:]]
    take = lambda k: [vals.pop(0) for _ in range(k)]
    Q = take(n * n)
    c, lo, up, kind = take(n), take(n), take(n), take(n)
    A = take(m * n)
    b = take(m)
    return {"n": n, "m": m, "Q": Q, "c": c, "lo": lo, "up": up, "kind": kind, "A": A, "b": b}


def valid(p, x):
    n = p["n"]
    if len(x) != n:
        return False
    for i in range(n):
        if x[i] < p["lo"][i] - 1e-6 or x[i] > p["up"][i] + 1e-6:
            return False
        if p["kind"][i] and abs(x[i] - round(x[i])) > 1e-6:
            return False
    for i in range(p["m"]):
        ax = sum(p["A"][i * n + j] * x[j] for j in range(n))
        if ax - p["b"][i] > 1e-6 * max(1.0, abs(p["b"][i])):
            return False
    return True


def run(cmd, limit, cwd):
    try:
        done = subprocess.run(cmd, capture_output=True, text=True, timeout=limit + 5, cwd=cwd,
                              env=dict(os.environ, **SERIAL))
    except subprocess.TimeoutExpired:
        return {"status": "time_limit", "seconds": limit}
    for line in reversed(done.stdout.splitlines()):
        if line.startswith("{"):
            return json.loads(line)
    return {"status": "crashed", "seconds": limit, "message": done.stderr[-200:]}


def geomean(ts):
    return math.exp(sum(math.log(t + SHIFT) for t in ts) / len(ts)) - SHIFT


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("out")
    ap.add_argument("--count", type=int, default=20)
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--limit", type=float, default=60.0)
    args = ap.parse_args()
    peers = os.path.join(args.build, "bench", "peers")
    solvers = {"IntegerProgram": [os.path.join(peers, "integer_program_miqp")],
               "Bonmin": [os.path.join(peers, "bonmin_miqp")]}
    solvers = {k: v for k, v in solvers.items() if os.path.exists(v[0])}
    work = tempfile.mkdtemp(prefix="miqp-")
    try:
        subprocess.run([os.path.join(HERE, "..", "peers", "miqp_generate.py"), work, str(args.count),
                        str(args.seed)], check=True)
        rows = []
        for name in sorted(f for f in os.listdir(work) if f.endswith(".txt")):
            path = os.path.join(work, name)
            p = read_problem(path)
            row = {"problem": name[:-4], "n": p["n"], "m": p["m"],
                   "integers": sum(1 for k in p["kind"] if k)}
            for s, cmd in solvers.items():
                extra = [str(args.limit)] if s == "Bonmin" else []
                r = run(cmd + [path] + extra, args.limit, work)
                r["valid"] = valid(p, r.pop("x", []))
                row[s] = r
                print(f"{name:12s} {s:15s} {r['status']:12s} {r['seconds']:8.4f} s "
                      f"f = {r.get('objective', float('nan')):.10g} nodes {r.get('nodes', '-')}", flush=True)
            rows.append(row)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    lines = [f"{len(rows)} convex MIQPs from `bench/peers/miqp_generate.py` (seed {args.seed}; "
             "6 to 25 variables, about half integer, n/2 dense rows A x <= b), the same files for both "
             f"solvers, one thread each, limit {args.limit:g} s. Optimal values agree when within 1e-6 "
             "relative to max(1, |f|); a point must be integral, within bounds and feasible to 1e-6. "
             "Bonmin runs B-BB (Ipopt on every node relaxation) with no gap tolerance.", ""]
    names = list(solvers)
    if len(names) == 2:
        agree = sum(1 for r in rows if r[names[0]]["valid"] and r[names[1]]["valid"] and
                    abs(r[names[0]]["objective"] - r[names[1]]["objective"])
                    <= 1e-6 * max(1.0, abs(r[names[1]]["objective"])))
        g = {s: geomean([r[s]["seconds"] if r[s]["valid"] else args.limit for r in rows]) for s in names}
        lines += [f"Optimal values agree on {agree}/{len(rows)} problems. Shifted geometric mean of "
                  f"the runtimes (shift 10 ms): {names[0]} {g[names[0]]:.4f} s, {names[1]} "
                  f"{g[names[1]]:.4f} s; ratio {g[names[0]] / g[names[1]]:.2f}.", ""]
    else:
        lines += [f"Only {', '.join(names)} was built; no comparison.", ""]
    header = "| problem | n | m | integers | " + " | ".join(
        f"{s} s | {s} f | {s} nodes" for s in names) + " |"
    lines += [header, "|---|---:|---:|---:|" + "---:|---:|---:|" * len(names)]
    for r in rows:
        cells = []
        for s in names:
            x = r[s]
            f = f"{x['objective']:.8g}" if x["valid"] else f"FAIL {x['status']}"
            cells.append(f"{x['seconds']:.4f} | {f} | {x.get('nodes', '')}")
        lines.append(f"| {r['problem']} | {r['n']} | {r['m']} | {r['integers']} | " + " | ".join(cells) + " |")
    with open(args.out, "w") as f:
        json.dump({"rows": rows, "lines": lines}, f, indent=1)


if __name__ == "__main__":
    main()
