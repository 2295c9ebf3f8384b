#!/usr/bin/env python3
"""Writes mpc_qp.qps: one step of model-predictive control of a double
integrator, and derives its solution independently of the library.

Plant (step h = 1):  p' = p + v + u/2,  v' = v + u;  start p0 = 5, v0 = 0.
Horizon N = 10; inputs u0..u9 with |u_k| <= 1; states p1..p10, v1..v10.
Objective: 1/2 sum_{k=1..N} (p_k^2 + v_k^2) + 1/2 sum_{k=0..N-1} 0.1 u_k^2.

The solution is derived by condensing the states out (x = S x0 + T u) and
solving the box-constrained QP in u by projected gradient followed by an exact
solve on the identified free set, then checking the KKT conditions.
"""
import sys

N, h, R = 10, 1.0, 0.1
P0, V0 = 5.0, 0.0


def states(u):
    p, v, out = P0, V0, []
    for k in range(N):
        p, v = p + h * v + 0.5 * h * h * u[k], v + h * u[k]
        out.append((p, v))
    return out


def objective(u):
    return 0.5 * sum(p * p + v * v for p, v in states(u)) + 0.5 * R * sum(x * x for x in u)


def gradient_and_hessian():
    # f is quadratic in u: f(u) = 1/2 u'Hu + g'u + const; read H and g off by differences
    zero = [0.0] * N
    f0 = objective(zero)
    g, H = [0.0] * N, [[0.0] * N for _ in range(N)]
    for i in range(N):
        e = [0.0] * N
        e[i] = 1.0
        fp, fm = objective(e), objective([-x for x in e])
        H[i][i] = fp + fm - 2 * f0
        g[i] = (fp - fm) / 2
    for i in range(N):
        for j in range(i + 1, N):
            e = [0.0] * N
            e[i] = e[j] = 1.0
            H[i][j] = H[j][i] = objective(e) - f0 - g[i] - g[j] - 0.5 * (H[i][i] + H[j][j])
    return H, g


def solve(A, b):
    n = len(b)
    M = [row[:] + [b[i]] for i, row in enumerate(A)]
    for c in range(n):
        piv = max(range(c, n), key=lambda r: abs(M[r][c]))
        M[c], M[piv] = M[piv], M[c]
        for r in range(c + 1, n):
            f = M[r][c] / M[c][c]
            for k in range(c, n + 1):
                M[r][k] -= f * M[c][k]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (M[r][n] - sum(M[r][k] * x[k] for k in range(r + 1, n))) / M[r][r]
    return x


def box_qp(H, g):
    step = 1.0 / max(sum(abs(x) for x in row) for row in H)
    u = [0.0] * N
    for _ in range(20000):
        grad = [sum(H[i][j] * u[j] for j in range(N)) + g[i] for i in range(N)]
        u = [min(1.0, max(-1.0, u[i] - step * grad[i])) for i in range(N)]
    # exact solve with the active bounds of the projected-gradient point
    fixed = {i: u[i] for i in range(N) if abs(abs(u[i]) - 1.0) < 1e-9}
    free = [i for i in range(N) if i not in fixed]
    rhs = [-g[i] - sum(H[i][j] * fixed[j] for j in fixed) for i in free]
    xf = solve([[H[i][j] for j in free] for i in free], rhs)
    for i, x in zip(free, xf):
        u[i] = x
    grad = [sum(H[i][j] * u[j] for j in range(N)) + g[i] for i in range(N)]
    for i in range(N):
        assert -1.0 - 1e-12 <= u[i] <= 1.0 + 1e-12
        if i in fixed:  # multiplier of an active bound has the right sign
            assert grad[i] * fixed[i] <= 1e-12, (i, grad[i])
        else:
            assert abs(grad[i]) < 1e-10
    return u


def card(fields):
    start = [1, 4, 14, 24, 39, 49]
    line = ""
    for k, f in enumerate(fields):
        line = line.ljust(start[k]) + f
    return line


def write(path, u):
    names_u = ["U%d" % k for k in range(N)]
    names_p = ["P%d" % k for k in range(1, N + 1)]
    names_v = ["V%d" % k for k in range(1, N + 1)]
    out = []
    out.append("* Double-integrator model-predictive control QP, horizon %d (see make_mpc_qp.py)." % N)
    out.append("* Optimal objective %.10e; first move U0 = %.10f" % (objective(u), u[0]))
    out.append("* Optimal inputs: " + " ".join("%.6f" % x for x in u))
    out.append("NAME          MPC_QP")
    out.append("ROWS")
    out.append(card(["N", "COST"]))
    for k in range(1, N + 1):
        out.append(card(["E", "DP%d" % k]))
        out.append(card(["E", "DV%d" % k]))
    out.append("COLUMNS")
    for k in range(N):  # u_k enters the dynamics rows of step k+1
        out.append(card(["", names_u[k], "DP%d" % (k + 1), "%g" % (-0.5 * h * h), "DV%d" % (k + 1), "%g" % (-h)]))
    for k in range(1, N + 1):
        # P_k: +1 in DP_k, -1 in DP_{k+1};  V_k: +1 in DV_k, -h in DP_{k+1}, -1 in DV_{k+1}
        line = ["", names_p[k - 1], "DP%d" % k, "1"]
        if k < N:
            line += ["DP%d" % (k + 1), "-1"]
        out.append(card(line))
        out.append(card(["", names_v[k - 1], "DV%d" % k, "1"] + (["DP%d" % (k + 1), "%g" % (-h)] if k < N else [])))
        if k < N:
            out.append(card(["", names_v[k - 1], "DV%d" % (k + 1), "-1"]))
    out.append("RHS")
    out.append(card(["", "RHS", "DP1", "%g" % (P0 + h * V0), "DV1", "%g" % V0]))
    out.append("BOUNDS")
    for k in range(N):
        out.append(card(["LO", "BND", names_u[k], "-1"]))
        out.append(card(["UP", "BND", names_u[k], "1"]))
    for name in names_p + names_v:
        out.append(card(["FR", "BND", name]))
    out.append("QUADOBJ")
    for name in names_u:
        out.append(card(["", name, name, "%g" % R]))
    for name in names_p + names_v:
        out.append(card(["", name, name, "1"]))
    out.append("ENDATA")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    H, g = gradient_and_hessian()
    u = box_qp(H, g)
    write(sys.argv[1] if len(sys.argv) > 1 else "mpc_qp.qps", u)
