#!/usr/bin/python3
"""Runs every QP solver on every Maros-Meszaros problem and judges each
solution the same way.

Usage: qp_runs.py BUILD_DIR DATA_DIR OUT.json [--limit SECONDS] [--jobs N]
                  [--solvers doqp,clp,cvxopt,ipopt] [--problems A,B,...]

Each solver runs in its own process on one thread, with a wall-clock limit
per problem. A run succeeds when the model's objective is within 1e-6 of the
published OPT (relative to max(1, |OPT|); 1e-5 for HUESTIS, whose published
value is imprecise) and the relative primal residual is within 1e-6; the
solver's own status is recorded but not trusted.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import tempfile

OBJECTIVE_TOL = 1e-6
RESIDUAL_TOL = 1e-6
LOOSER_OBJECTIVE_TOL = {"HUESTIS": 1e-5}
HERE = os.path.dirname(os.path.abspath(__file__))
SERIAL = {"OMP_NUM_THREADS": "1", "OPENBLAS_NUM_THREADS": "1", "OMP_THREAD_LIMIT": "1"}


def published_optima(data_dir):
    """OPT per problem file stem, from the set's own table."""
    stems = {re.sub(r"_", "", f[:-4].lower()): f[:-4]
             for f in os.listdir(data_dir) if f.endswith(".QPS")}
    opt = {}
    with open(os.path.join(data_dir, "00README.QP"), encoding="latin-1") as readme:
        for line in readme:
            fields = line.split()
            if len(fields) == 7 and fields[0] in stems and all(f.isdigit() for f in fields[1:6]):
                opt[stems[fields[0]]] = float(fields[6])
    return opt


def last_json_line(text):
    for line in reversed(text.splitlines()):
        if line.startswith("{"):
            return json.loads(line)
    return None


def command(solver, build, qps, work, limit):
    """Command line and a function turning its output into the status line."""
    x_path = os.path.join(work, "x.txt")
    peers = os.path.join(build, "bench", "peers")
    if solver == "doqp":
        return [os.path.join(peers, "doqp_qp"), qps, x_path], last_json_line
    if solver == "ipopt":
        return [os.path.join(peers, "ipopt_qp"), qps, x_path, str(limit)], last_json_line
    if solver == "cvxopt":
        exported = os.path.join(work, "problem.json")
        subprocess.run([os.path.join(peers, "qp_export"), qps, exported], check=True)
        return [os.path.join(HERE, "..", "peers", "cvxopt_qp.py"), exported, x_path], last_json_line
    if solver == "clp":
        return [os.path.join(peers, "clp_qp"), qps, x_path, str(limit)], last_json_line
    raise ValueError(solver)


def run_one(solver, problem, build, data_dir, opt, limit):
    qps = os.path.join(data_dir, problem + ".QPS")
    work = tempfile.mkdtemp(prefix=f"qp-{solver}-{problem}-")
    record = {"solver": solver, "problem": problem, "success": False, "seconds": limit}
    try:
        cmd, parse = command(solver, build, qps, work, limit)
        try:
            done = subprocess.run(cmd, cwd=work, capture_output=True, text=True, timeout=limit + 5,
                                  env=dict(os.environ, **SERIAL))
        except subprocess.TimeoutExpired:
            record["status"] = "time_limit"
            return record
        result = parse(done.stdout)
        if result is None:
            record["status"] = "crashed" if done.returncode else "no_result"
            record["message"] = (done.stderr or done.stdout)[-300:]
            return record
        record.update(status=result["status"], iterations=result["iterations"])
        if result["seconds"] > limit:
            record["status"] = "time_limit"
            return record
        record["seconds"] = result["seconds"]
        check = subprocess.run([os.path.join(build, "bench", "peers", "qp_check"), qps,
                                os.path.join(work, "x.txt")], capture_output=True, text=True)
        judged = last_json_line(check.stdout) or {"error": check.stderr[-200:]}
        if "error" in judged:
            record["message"] = judged["error"]
            return record
        error = abs(judged["objective"] - opt) / max(1.0, abs(opt))
        record.update(objective=judged["objective"], objective_error=error,
                      primal_residual=judged["primal_residual"])
        record["success"] = (error <= LOOSER_OBJECTIVE_TOL.get(problem, OBJECTIVE_TOL)
                             and judged["primal_residual"] <= RESIDUAL_TOL)
        return record
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("data")
    ap.add_argument("out")
    ap.add_argument("--limit", type=float, default=30.0)
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--solvers", default="doqp,clp,cvxopt,ipopt")
    ap.add_argument("--problems", default="")
    args = ap.parse_args()
    opt = published_optima(args.data)
    problems = sorted(args.problems.split(",") if args.problems else opt)
    solvers = [s for s in args.solvers.split(",") if s]
    tasks = [(s, p) for p in problems for s in solvers]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        records = list(pool.map(lambda t: run_one(t[0], t[1], args.build, args.data, opt[t[1]], args.limit),
                                tasks))
    for r in records:
        print(f"{r['problem']:10s} {r['solver']:7s} {'ok  ' if r['success'] else 'FAIL'} "
              f"{r['seconds']:9.4f} s  {r.get('status', '')}", flush=True)
    with open(args.out, "w") as f:
        json.dump({"limit": args.limit, "objective_tol": OBJECTIVE_TOL, "residual_tol": RESIDUAL_TOL,
                   "looser_objective_tol": LOOSER_OBJECTIVE_TOL, "solvers": solvers,
                   "problems": problems, "optima": {p: opt[p] for p in problems}, "runs": records},
                  f, indent=1)


if __name__ == "__main__":
    main()
