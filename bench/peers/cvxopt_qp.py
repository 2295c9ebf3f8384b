#!/usr/bin/python3
"""cvxopt_qp.py PROBLEM.json SOLUTION: CVXOPT's solvers.qp on the problem as
qp_export wrote it (equality rows A w = b first, then G w <= h; free w).
Writes w, one value per line, and prints the status line; the time covers
solvers.qp only. Tolerances are tightened from CVXOPT's defaults to 1e-8 so
that a 1e-6 objective check is within reach."""
import os

for var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS"):
    os.environ[var] = "1"

import json
import sys
import time

from cvxopt import matrix, solvers, spmatrix


def sparse(block, first, last):
    """Rows first..last-1 of a compressed-rows matrix as a CVXOPT spmatrix."""
    start, cols, vals = block["rowStart"], block["colIndex"], block["value"]
    ri, ci, vi = [], [], []
    for i in range(first, last):
        for k in range(start[i], start[i + 1]):
            ri.append(i - first)
            ci.append(cols[k])
            vi.append(vals[k])
    return spmatrix(vi, ri, ci, (last - first, block["cols"]), "d")


def main():
    problem = json.load(open(sys.argv[1]))
    q, c_rows = problem["Q"], problem["C"]
    n, m, neq = c_rows["cols"], c_rows["rows"], problem["numEqualities"]
    d = problem["d"]
    P = sparse(q, 0, q["rows"])
    qv = matrix(problem["c"], (n, 1), "d")
    G, h = sparse(c_rows, neq, m), matrix(d[neq:], (m - neq, 1), "d")
    A = b = None
    if neq > 0:
        A, b = sparse(c_rows, 0, neq), matrix(d[:neq], (neq, 1), "d")
    solvers.options.update({"show_progress": False, "abstol": 1e-8, "reltol": 1e-8,
                            "feastol": 1e-8, "maxiters": 200})
    start = time.perf_counter()
    try:
        result = solvers.qp(P, qv, G, h, A, b)
        status, iterations = result["status"], result["iterations"]
        w = list(result["x"]) if result["x"] is not None else []
    except (ValueError, ArithmeticError) as e:  # rank conditions, singular KKT systems
        status, iterations, w = "failed: " + str(e).replace('"', "'"), 0, []
    seconds = time.perf_counter() - start
    with open(sys.argv[2], "w") as out:
        out.writelines(f"{v:.17g}\n" for v in w)
    print(json.dumps({"status": status, "seconds": seconds, "iterations": iterations}))


main()
