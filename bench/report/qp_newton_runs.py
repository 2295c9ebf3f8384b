#!/usr/bin/python3
"""Time per interior-point iteration of two builds of doqp (before and after a
change of the Newton solver), interleaved problem by problem in one run, and
the after build's Newton factorization against CHOLMOD's LDL' on the same
matrix and order (bench_qp_newton_ldlt).

Usage: qp_newton_runs.py BEFORE_BUILD AFTER_BUILD OUT.md [--problems A,B,...] [--repeat N]

Each problem runs N times per build (3 by default), before and after in turn, each run in a
process of its own; the time per iteration is the median of the N (status, iterations and
objective are those of the first run: they do not change from run to run).

Prints and writes a table and the summary figures: the geometric mean of
before/after over the problems both builds solve (status <= 0), the same on
the problems that were 10x or more slower per iteration than the best open
QP solver, and the ratios to CHOLMOD on the problems of order above 1000.
"""
import argparse
import math
import os
import re
import subprocess

LARGE_GAP = ["QSTANDAT", "QSCSD6", "QSCTAP1", "AUG3DC", "QSCTAP2", "QGROW22", "QBANDM", "QSCSD1",
             "QGROW7", "QGFRDXPN", "AUG3DQP", "CONT-050", "QE226", "QPCSTAIR"]


def table_row(build, name):
    """(status, iterations, objective, seconds per iteration) of doqp."""
    exe = os.path.join(build, "bench", "bench_qp_maros_meszaros")
    out = subprocess.run([exe, "--filter", name], capture_output=True, text=True).stdout
    for line in out.splitlines():
        f = line.split()
        if f and f[0] == name and len(f) >= 10 and re.match(r"-?\d+$", f[3]):
            return int(f[3]), int(f[4]), float(f[5]), float(f[8])
    return None


def ldlt_row(build, name):
    exe = os.path.join(build, "bench", "bench_qp_newton_ldlt")
    out = subprocess.run([exe, "--filter", name], capture_output=True, text=True).stdout
    for line in out.splitlines():
        f = line.split()
        # problem order nnz(L) cholmod ldlt[s] kernel[s] cholmod[s] ratio kernel doqp /cholmod status iter
        if f and f[0] == name and len(f) >= 13:
            return {"order": int(f[1]), "ldlt": float(f[4]), "kernel": float(f[5]), "cholmod": float(f[6]),
                    "ratio": float(f[7]), "kernel_ratio": float(f[8]), "doqp": float(f[9]),
                    "doqp_ratio": float(f[10])}
    return None


def median_row(build_rows):
    """The first run's outcome with the median time per iteration of all runs."""
    times = sorted(r[3] for r in build_rows)
    first = build_rows[0]
    return first[:3] + (times[len(times) // 2],)


def geomean(values):
    values = [v for v in values if v > 0 and math.isfinite(v)]
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("out")
    ap.add_argument("--problems", default="")
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared",
                        "data", "maros-meszaros")
    data = os.environ.get("QOMATH_MM_DIR", data)
    names = sorted(f[:-4] for f in os.listdir(data) if f.endswith(".QPS"))
    if args.problems:
        names = [n for n in names if n in args.problems.split(",")]
    lines = ["| problem | order | before s/iter | after s/iter | before/after | status before -> after "
             "| iter before -> after | ldlt/CHOLMOD | kernel/CHOLMOD | doqp s/iter / CHOLMOD |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    shared, gap, big, big_kernel, big_doqp, changed = [], [], [], [], [], []
    for name in names:
        runs_b, runs_a = [], []
        for _ in range(max(1, args.repeat)):
            runs_b.append(table_row(args.before, name))
            runs_a.append(table_row(args.after, name))
        c = ldlt_row(args.after, name)
        if any(r is None for r in runs_b + runs_a):
            lines.append(f"| {name} | | | | | (no inequality row) | | | | |")
            continue
        b, a = median_row(runs_b), median_row(runs_a)
        speed = b[3] / a[3]
        if b[0] <= 0 and a[0] <= 0:
            shared.append(speed)
            if name in LARGE_GAP:
                gap.append((name, speed))
        if b[0] <= 0 and (a[0] > 0 or abs(a[1] - b[1]) > 1
                          or abs(a[2] - b[2]) > 1e-9 * max(1.0, abs(b[2]))):
            changed.append(name)
        order = c["order"] if c else 0
        if c and order > 1000:
            big.append((name, c["ratio"]))
            big_kernel.append((name, c["kernel_ratio"]))
            big_doqp.append((name, c["doqp_ratio"]))
        lines.append(f"| {name} | {order} | {b[3]:.3e} | {a[3]:.3e} | {speed:.2f} | {b[0]} -> {a[0]} "
                     f"| {b[1]} -> {a[1]} | {c['ratio'] if c else float('nan'):.2f} "
                     f"| {c['kernel_ratio'] if c else float('nan'):.2f} "
                     f"| {c['doqp_ratio'] if c else float('nan'):.2f} |")
        print(lines[-1], flush=True)
    lines.append("")
    lines.append(f"- before/after time per iteration, geometric mean over the {len(shared)} problems both "
                 f"builds solve (status <= 0): {geomean(shared):.2f}")
    lines.append("- before/after on the problems 10x or more behind per iteration: "
                 + ", ".join(f"{n} {s:.1f}" for n, s in gap))
    lines.append(f"- order > 1000: factorize + 2 refined solves / CHOLMOD factorize + 2 solves: geometric "
                 f"mean {geomean([r for _, r in big]):.2f}, above 1.1: "
                 + ", ".join(f"{n} {r:.2f}" for n, r in big if r > 1.1))
    lines.append(f"- order > 1000: the LDL' kernel alone (QuasiDefiniteSolver factorize + 2 solves) / CHOLMOD: "
                 f"geometric mean {geomean([r for _, r in big_kernel]):.2f}, above 1.1: "
                 + ", ".join(f"{n} {r:.2f}" for n, r in big_kernel if r > 1.1))
    lines.append(f"- order > 1000: doqp time per iteration / CHOLMOD factorize + 2 solves: geometric mean "
                 f"{geomean([r for _, r in big_doqp]):.2f}, above 1.1: "
                 + ", ".join(f"{n} {r:.2f}" for n, r in big_doqp if r > 1.1))
    lines.append("- runs with status <= 0 before whose status, iterations (+-1) or objective (1e-9) "
                 "changed: " + ", ".join(changed))
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines[-5:]))


if __name__ == "__main__":
    main()
