#!/usr/bin/python3
"""Runs the Google Benchmark programs that pit a library routine against its
peer, and pairs their medians into ratios (ours / peer, lower is better).

Usage: gbench_parts.py BUILD_DIR OUT.json [--repetitions N] [--parts a,b]

Repetitions are interleaved at random, so that a change of machine load hits
both sides of a ratio alike; the median of the repetitions is used. Every
program runs serially (CHOLMOD is held to one thread as our library is).
"""
import argparse
import json
import os
import re
import subprocess

SERIAL = {"OMP_NUM_THREADS": "1", "OPENBLAS_NUM_THREADS": "1", "OMP_THREAD_LIMIT": "1"}


def pair_suffix(ours_suffix, peer_suffixes):
    """Pairs NAME<ours_suffix>[/ARG] with NAME<peer_suffix>[/ARG]."""
    def pair(medians):
        rows = []
        for name, t in medians.items():
            m = re.fullmatch(r"(.*?)" + re.escape(ours_suffix) + r"(/.*)?", name)
            if not m:
                continue
            base, arg = m.group(1), m.group(2) or ""
            peers = {s.strip("_"): medians[base + s + arg] for s in peer_suffixes
                     if base + s + arg in medians}
            if peers:
                rows.append({"case": (base.replace("BM_", "") + arg.replace("/", " n = ")).strip(),
                             "ours": t, "peers": peers})
        return rows
    return pair


def pair_cholesky(medians):
    cases = {0: "2-D grid 100 x 100", 1: "2-D grid 317 x 316", 2: "3-D grid 31 x 31 x 31"}
    rows = []
    for k, name in cases.items():
        for ours, phase, label in (("Library", 0, "analyse + factorize + solve"),
                                   ("LibraryRefactorize", 1, "factorize + solve")):
            if f"{ours}/{k}" in medians and f"Cholmod/{k}/{phase}" in medians:
                rows.append({"case": f"{name}, {label}", "ours": medians[f"{ours}/{k}"],
                             "peers": {"CHOLMOD": medians[f"Cholmod/{k}/{phase}"]}})
    return rows


def pair_newton(medians):
    rows = []
    for name in medians:
        m = re.fullmatch(r"Newton/([^/]+)/ma48", name)
        if m:
            p = m.group(1)
            rows.append({"case": p, "ours": medians[name],
                         "peers": {"UMFPACK": medians[f"Newton/{p}/umfpack"],
                                   "KLU": medians[f"Newton/{p}/klu"]}})
    return rows


def pair_analysis(medians):
    """The analysis (construction + initialize) against one factorization."""
    rows = []
    for name in medians:
        m = re.fullmatch(r"Newton/([^/]+)/ma48_analyse", name)
        if m and f"Newton/{m.group(1)}/ma48" in medians:
            rows.append({"case": m.group(1), "ours": medians[name],
                         "peers": {"factorize + 2 solves": medians[f"Newton/{m.group(1)}/ma48"]}})
    return rows


def pair_laplacian(medians):
    rows = []
    for name in medians:
        m = re.fullmatch(r"Laplacian/gauss/(\d+)", name)
        if m:
            k = m.group(1)
            rows.append({"case": f"{k} x {k} grid, analyse + factorize + solve", "ours": medians[name],
                         "peers": {"UMFPACK": medians[f"Laplacian/umfpack/{k}"],
                                   "KLU": medians[f"Laplacian/klu/{k}"]}})
    return rows


def pair_random_lu(medians):
    rows = []
    for name in medians:
        m = re.fullmatch(r"BM_GaussianSolver/(\d+)/(\d+)", name)
        if m and f"BM_Umfpack/{m.group(1)}/{m.group(2)}" in medians:
            args = f"{m.group(1)}/{m.group(2)}"
            per_row = int(m.group(2)) + 1  # the diagonal and the random entries
            rows.append({"case": f"random n = {m.group(1)}, ~{per_row} entries per row",
                         "ours": medians[name],
                         "peers": {"UMFPACK": medians["BM_Umfpack/" + args], "KLU": medians["BM_Klu/" + args]}})
    return rows


# name, program, benchmark filter, pairing, peer description, target ratio
PARTS = [
    ("dense", "Dense solvers vs LAPACK (factorize + solve)", "bench_dense_solvers", "",
     pair_suffix("_Library", ["_Lapack"]), "LAPACK dgesv / dposv called directly", 1.05),
    ("cholesky", "Sparse Cholesky vs CHOLMOD", "bench_sparse_cholesky", "",
     pair_cholesky, "CHOLMOD (supernodal, one thread)", 1.5),
    ("sparse_lu", "Sparse LU (GaussianSolver) vs UMFPACK and KLU, QP Newton matrices",
     "bench_ma48_newton", "/(ma48|umfpack|klu)$", pair_newton,
     "the better of UMFPACK and KLU per matrix (factorize + 2 solves)", 1.2),
    ("sparse_lu_analysis", "Sparse LU analysis (GaussianSolver construction + initialize), QP Newton "
     "matrices, against one of its factorizations", "bench_ma48_newton", "/(ma48|ma48_analyse)$",
     pair_analysis, "the solver's own factorize + 2 solves of the same matrix", 3.0),
    ("sparse_lu_laplacian", "Sparse LU (GaussianSolver) vs UMFPACK and KLU, 2-D grid Laplacians",
     "bench_ma48_laplacian", "", pair_laplacian,
     "the better of UMFPACK and KLU (analyse + factorize + solve)", 1.3),
    ("sparse_lu_random", "Sparse LU (GaussianSolver) vs UMFPACK and KLU, random sparse matrices",
     "bench_sparse_lu_random", "", pair_random_lu,
     "the better of UMFPACK and KLU per matrix (factorize + 2 solves)", 1.2),
    ("sparse_ops", "Sparse operations vs CXSparse", "bench_sparse_ops", "_(Ours|CSparse)$",
     pair_suffix("_Ours", ["_CSparse"]), "CXSparse", 2.0),
    ("dense_arith", "Dense arithmetic vs the BLAS/LAPACK kernels called directly",
     "bench_dense_arithmetic", "", pair_suffix("_Ours", ["_Kernel", "_KernelJobuO", "_KernelJobuN"]),
     "OpenBLAS / LAPACK kernels (best variant)", None),
]


def run_part(build, program, filt, repetitions):
    exe = os.path.join(build, "bench", program)
    if not os.path.exists(exe):
        return None
    cmd = [exe, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
           "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true",
           "--benchmark_min_time=0.2"]
    if filt:
        cmd.append("--benchmark_filter=" + filt)
    out = subprocess.run(cmd, check=True, capture_output=True, text=True,
                         env=dict(os.environ, **SERIAL)).stdout
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    wanted = "median" if repetitions > 1 else None  # one repetition gives no aggregates
    return {b["run_name"]: b["real_time"] * scale[b["time_unit"]] for b in json.loads(out)["benchmarks"]
            if b.get("aggregate_name") == wanted}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("out")
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--parts", default="")
    args = ap.parse_args()
    wanted = set(args.parts.split(",")) if args.parts else None
    parts = []
    for key, title, program, filt, pair, peer, target in PARTS:
        if wanted and key not in wanted:
            continue
        medians = run_part(args.build, program, filt, args.repetitions)
        if medians is None:
            print(f"{program}: not built, skipped")
            continue
        natural = lambda r: [int(t) if t.isdigit() else t for t in re.split(r"(\d+)", r["case"])]
        rows = sorted(pair(medians), key=natural)
        for r in rows:
            r["ratio"] = r["ours"] / min(r["peers"].values())
            print(f"{key:11s} {r['case']:45s} {r['ratio']:6.2f}", flush=True)
        parts.append({"key": key, "title": title, "program": program, "peer": peer,
                      "target": target, "rows": rows})
    with open(args.out, "w") as f:
        json.dump({"repetitions": args.repetitions, "parts": parts}, f, indent=1)


if __name__ == "__main__":
    main()
