#!/usr/bin/python3
"""cvxopt_mpc.py QPS OUT U0 U1: CVXOPT's solvers.qp on the closed-loop MPC QPs
that bench_mpc_closed_loop writes (doqp's form: equality rows A w = b first,
then G w <= h). The file holds n, the row count, the equality count and the
number of QPs, then Q and C as triplets (count, then 'row col value' lines),
then per QP a line of c and a line of d. Writes per QP one line: status,
seconds of solvers.qp alone, iterations, and w[U0], w[U1] (the first move).
Tolerances are 1e-9 so that the moves can be checked tightly."""
import os

for var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS"):
    os.environ[var] = "1"

import sys
import time

from cvxopt import matrix, solvers, spmatrix


def read_triplets(tokens):
    count = int(next(tokens))
    ri, ci, vi = [], [], []
    for _ in range(count):
        ri.append(int(next(tokens)))
        ci.append(int(next(tokens)))
        vi.append(float(next(tokens)))
    return ri, ci, vi


def main():
    tokens = iter(open(sys.argv[1]).read().split())
    n, m, meq, count = (int(next(tokens)) for _ in range(4))
    qi, qj, qv = read_triplets(tokens)
    ci, cj, cv = read_triplets(tokens)
    u0, u1 = int(sys.argv[3]), int(sys.argv[4])
    P = spmatrix(qv, qi, qj, (n, n), "d")
    G = spmatrix([v for i, v in zip(ci, cv) if i >= meq], [i - meq for i in ci if i >= meq],
                 [j for i, j in zip(ci, cj) if i >= meq], (m - meq, n), "d")
    A = spmatrix([v for i, v in zip(ci, cv) if i < meq], [i for i in ci if i < meq],
                 [j for i, j in zip(ci, cj) if i < meq], (meq, n), "d")
    solvers.options.update({"show_progress": False, "abstol": 1e-9, "reltol": 1e-9,
                            "feastol": 1e-9, "maxiters": 200})
    lines = []
    for _ in range(count):
        c = matrix([float(next(tokens)) for _ in range(n)], (n, 1), "d")
        d = [float(next(tokens)) for _ in range(m)]
        h, b = matrix(d[meq:], (m - meq, 1), "d"), matrix(d[:meq], (meq, 1), "d")
        start = time.perf_counter()
        try:
            result = solvers.qp(P, c, G, h, A, b)
            status, iterations = result["status"], result["iterations"]
            w = result["x"]
        except (ValueError, ArithmeticError):
            status, iterations, w = "failed", 0, None
        seconds = time.perf_counter() - start
        # solvers.qp ends an infeasible QP as 'unknown' (it has no
        # infeasibility test for quadratic objectives)
        status = status.replace(" ", "_")
        first = (w[u0], w[u1]) if w is not None else (float("nan"), float("nan"))
        lines.append(f"{status} {seconds:.9f} {iterations} {first[0]:.17g} {first[1]:.17g}\n")
    with open(sys.argv[2], "w") as out:
        out.writelines(lines)


main()
