#!/usr/bin/python3
"""miqp_generate.py OUT_DIR [COUNT] [SEED]: writes COUNT small convex MIQPs

    minimise 1/2 x'Qx + c'x   subject to  A x <= b,  xlb <= x <= xub,
    x_i integer where kind_i = 1,

as plain text (n m, then Q by rows, c, xlb, xub, kind, A by rows, b), the
same files for every solver. Q = L L'/n + 0.1 I is positive definite; about
half the variables are integer (some binary), the constraints hold at a
random integer point with some slack, so every problem is feasible. Values
are rounded to 4 decimals so that the text is the problem exactly."""
import os
import random
import sys


def problem(rng, n, m):
    L = [[rng.gauss(0, 1) for _ in range(n)] for _ in range(n)]
    Q = [[round(sum(L[i][k] * L[j][k] for k in range(n)) / n + (0.1 if i == j else 0.0), 4)
          for j in range(n)] for i in range(n)]
    for i in range(n):  # exactly symmetric after rounding
        for j in range(i):
            Q[i][j] = Q[j][i]
    c = [round(rng.gauss(0, 5), 4) for _ in range(n)]
    kind, lo, up, x0 = [], [], [], []
    for _ in range(n):
        r = rng.random()
        if r < 0.25:
            kind.append(1), lo.append(0), up.append(1), x0.append(rng.randint(0, 1))
        elif r < 0.55:
            kind.append(1), lo.append(-4), up.append(4), x0.append(rng.randint(-4, 4))
        else:
            kind.append(0), lo.append(-10), up.append(10), x0.append(round(rng.uniform(-10, 10), 4))
    A = [[round(rng.gauss(0, 1), 4) if rng.random() < 0.6 else 0.0 for _ in range(n)] for _ in range(m)]
    b = [round(sum(a * x for a, x in zip(row, x0)) + rng.uniform(0, 2), 4) for row in A]
    return Q, c, lo, up, kind, A, b


def main():
    out, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 20
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 2026)
    os.makedirs(out, exist_ok=True)
    for k in range(count):
        n = 6 + (k * 19) // max(1, count - 1)  # 6 ... 25 variables
        m = max(2, n // 2)
        Q, c, lo, up, kind, A, b = problem(rng, n, m)
        line = lambda v: " ".join(f"{x:.10g}" for x in v) + "\n"
        with open(os.path.join(out, f"miqp{k:02d}.txt"), "w") as f:
            f.write(f"{n} {m}\n")
            f.writelines(line(r) for r in Q)
            f.writelines(line(v) for v in (c, lo, up, kind))
            f.writelines(line(r) for r in A)
            f.write(line(b))


main()
