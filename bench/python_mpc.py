#!/usr/bin/env python3
"""The closed-loop MPC of bench/mpc_closed_loop.cpp driven from Python.

Per sample the controller calls QpSolver.update(q=..., l=..., u=...) and
QpSolver.solve(). Printed per horizon: the median wall time of update +
solve seen from Python, the median wall time of the same C++ calls
(QpSolver's updates and solve, clocked around them inside the module), and
their difference: what the Python face adds. Then the same QPs on four solver
objects, one after the other and from four Python threads, to show that the
GIL is released while the library works.

Usage: PYTHONPATH=<build>/python python3 bench/python_mpc.py [--horizons 10,20,40]
"""
import argparse
import statistics
import threading
import time

import numpy as np
import scipy.sparse as sp

import qomath

NX, NU, NS = 4, 2, 2
STAGE = NU + NX + NS
DT = 0.1
A_PLANT = np.array([[1, DT, 0, 0], [0, 0.95, 0, 0.03], [0, 0, 1, DT], [0, 0.03, 0, 0.9]])
B_PLANT = np.array([[0, 0], [DT, 0.02], [0, 0], [0.01, DT]])
W_OUT, W_IN, W_RATE, W_SLACK, SLACK_LIN = 10.0, 0.1, 1.0, 100.0, 1000.0
U_MAX, DU_MAX, Y_SOFT, Y_HARD = 1.0, 0.3, 1.2, 1.5


def u_i(k, i): return STAGE * k + i
def x_i(k, i): return STAGE * k + NU + i
def s_i(k, i): return STAGE * k + NU + NX + i


def mpc_problem(N):
    n, m = STAGE * N, (NX + NU + 2 * NS) * N
    P, A = [], []
    for k in range(N):
        P += [(x_i(k, 0), x_i(k, 0), 2 * W_OUT), (x_i(k, 2), x_i(k, 2), 2 * W_OUT)]
        for i in range(NU):
            P.append((u_i(k, i), u_i(k, i), 2 * W_IN + 2 * W_RATE))
            if k > 0:
                P += [(u_i(k - 1, i), u_i(k - 1, i), 2 * W_RATE), (u_i(k - 1, i), u_i(k, i), -2 * W_RATE)]
        P += [(s_i(k, i), s_i(k, i), 2 * W_SLACK) for i in range(NS)]
        for r in range(NX):
            row = NX * k + r
            A.append((row, x_i(k, r), 1.0))
            A += [(row, u_i(k, c), -B_PLANT[r, c]) for c in range(NU)]
            if k > 0:
                A += [(row, x_i(k - 1, c), -A_PLANT[r, c]) for c in range(NX) if A_PLANT[r, c]]
        for i in range(NU):
            row = NX * N + NU * k + i
            A.append((row, u_i(k, i), 1.0))
            if k > 0:
                A.append((row, u_i(k - 1, i), -1.0))
        for j in range(NS):
            row = (NX + NU) * N + 2 * NS * k + 2 * j
            y = x_i(k, 2 * j)
            A += [(row, y, 1.0), (row, s_i(k, j), -1.0), (row + 1, y, 1.0), (row + 1, s_i(k, j), 1.0)]
    Pm = sp.csc_matrix(([v for _, _, v in P], ([i for i, _, _ in P], [j for _, j, _ in P])), shape=(n, n))
    Am = sp.csc_matrix(([v for _, _, v in A], ([i for i, _, _ in A], [j for _, j, _ in A])), shape=(m, n))
    l, u = np.zeros(m), np.zeros(m)
    for k in range(N):
        for j in range(NS):
            row = (NX + NU) * N + 2 * NS * k + 2 * j
            l[row], u[row], l[row + 1], u[row + 1] = -np.inf, Y_SOFT, -Y_SOFT, np.inf
    lb, ub = np.full(n, -np.inf), np.full(n, np.inf)
    for k in range(N):
        for i in range(NU):
            lb[u_i(k, i)], ub[u_i(k, i)] = -U_MAX, U_MAX
        lb[x_i(k, 0)], ub[x_i(k, 0)] = -Y_HARD, Y_HARD
        for i in range(NS):
            lb[s_i(k, i)] = 0.0
    return Pm, Am, l, u, lb, ub


def sample_data(N, x0, u_prev, r, l, u):
    q = np.zeros(STAGE * N)
    for k in range(N):
        q[x_i(k, 0)], q[x_i(k, 2)] = -2 * W_OUT * r[0], -2 * W_OUT * r[1]
        for j in range(NS):
            q[s_i(k, j)] = SLACK_LIN
    for i in range(NU):
        q[u_i(0, i)] += -2 * W_RATE * u_prev[i]
    l, u = l.copy(), u.copy()
    l[:NX] = u[:NX] = A_PLANT @ x0
    for k in range(N):
        for i in range(NU):
            row = NX * N + NU * k + i
            centre = u_prev[i] if k == 0 else 0.0
            l[row], u[row] = centre - DU_MAX, centre + DU_MAX
    return q, l, u


def closed_loop(N, steps=200):
    P, A, l0, u0, lb, ub = mpc_problem(N)
    x, u_prev = np.zeros(NX), np.zeros(NU)
    q, l, u = sample_data(N, x, u_prev, (0.0, 0.0), l0, u0)
    solver = qomath.QpSolver()
    solver.setup(P, q, A, l, u, lb, ub)
    wall, inside, samples = [], [], []
    for t in range(steps):
        r = (1.0, -0.5) if 50 <= t < 120 else (-0.5, 0.8) if t >= 120 else (0.0, 0.0)
        q, l, u = sample_data(N, x, u_prev, r, l0, u0)
        samples.append((q, l, u))
        t0 = time.perf_counter()
        solver.update(q=q, l=l, u=u)
        res = solver.solve()
        wall.append(time.perf_counter() - t0)
        inside.append(sum(solver._native.native_seconds()))
        move = res.x[:NU] if res.usable else u_prev
        x = A_PLANT @ x + B_PLANT @ move + (np.array([0, 0.02, 0, 0]) if t >= 80 else 0)
        u_prev = move
    return (P, A, lb, ub), samples, wall, inside


def threads_versus_one(N, steps=60):
    (P, A, lb, ub), samples, _, _ = closed_loop(N, steps)
    solvers = []
    for _ in range(4):
        s = qomath.QpSolver()
        q, l, u = samples[0]
        s.setup(P, q, A, l, u, lb, ub)
        solvers.append(s)

    def run(s):
        for q, l, u in samples:
            s.update(q=q, l=l, u=u)
            s.solve()

    t0 = time.perf_counter()
    for s in solvers:
        run(s)
    one = time.perf_counter() - t0
    threads = [threading.Thread(target=run, args=(s,)) for s in solvers]
    t0 = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    four = time.perf_counter() - t0
    return one, four


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--horizons", default="10,20,40")
    args = ap.parse_args()
    print("horizon  median update+solve (Python)  median of the same C++ calls  overhead")
    for N in (int(h) for h in args.horizons.split(",")):
        closed_loop(N, 20)  # warm the caches and the allocator
        _, _, wall, inside = closed_loop(N)
        over = [w - i for w, i in zip(wall, inside)]
        print(f"{N:7d}  {statistics.median(wall) * 1e3:14.3f} ms  {statistics.median(inside) * 1e3:22.3f} ms"
              f"  {statistics.median(over) * 1e6:10.1f} us")
    one, four = threads_versus_one(40)
    print(f"four solver objects over the same 60 QPs (horizon 40): one thread {one:.3f} s, "
          f"four threads {four:.3f} s, speed-up {one / four:.2f}")


if __name__ == "__main__":
    main()
