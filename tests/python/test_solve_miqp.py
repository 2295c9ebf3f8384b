import itertools
import json
import os
import subprocess

import numpy as np
import pytest

import qomath

cvxopt = pytest.importorskip("cvxopt")
from cvxopt import solvers as cvx_solvers  # noqa: E402

cvx_solvers.options.update(show_progress=False, abstol=1e-10, reltol=1e-10, feastol=1e-10)


def continuous_optimum(P, q, G, h, fixed):
    """min 1/2 x'Px + q'x s.t. G x <= h with the variables in `fixed` fixed (CVXOPT)."""
    n = q.shape[0]
    free = [j for j in range(n) if j not in fixed]
    xf = np.array([fixed.get(j, 0.0) for j in range(n)])
    Pf, qf = P[np.ix_(free, free)], q[free] + P[np.ix_(free, list(fixed))] @ xf[list(fixed)]
    Gf, hf = G[:, free], h - G[:, list(fixed)] @ xf[list(fixed)]
    m = cvxopt.matrix
    s = cvx_solvers.qp(m(Pf), m(qf), m(Gf), m(hf))
    if s["status"] != "optimal":
        return None
    x = xf.copy()
    x[free] = np.array(s["x"]).reshape(-1)
    return 0.5 * x @ P @ x + q @ x


@pytest.mark.parametrize("seed", range(6))
def test_optimum_equals_enumeration_of_the_integers(seed):
    rng = np.random.default_rng(seed)
    n, ni = 4, 2
    B = rng.normal(size=(n, n))
    P = B @ B.T + 0.5 * np.eye(n)
    q = rng.normal(size=n) * 3
    A = rng.normal(size=(2, n))
    u = np.abs(rng.normal(size=2)) + 1.0
    lb, ub = np.array([0, 0, -5, -5.0]), np.array([3, 3, 5, 5.0])
    r = qomath.solve_miqp(P, q, A, None, u, lb, ub, kinds=[1, 1, 0, 0])
    G = np.vstack([A, np.eye(n)[2:], -np.eye(n)[2:]])
    h = np.concatenate([u, ub[2:], -lb[2:]])
    values = [continuous_optimum(P, q, G, h, {0: a, 1: b})
              for a, b in itertools.product(range(4), range(4))]
    best = min(v for v in values if v is not None)
    assert r.status == qomath.MiqpStatus.OPTIMAL
    assert abs(r.objective - best) <= 1e-6 * max(1.0, abs(best)), "optimum vs enumeration"
    assert np.all(np.abs(r.x[:2] - np.round(r.x[:2])) < 1e-7)
    assert np.all(A @ r.x <= u + 1e-7)


def test_semi_continuous_and_equality_rows():
    # min (x - 0.3)^2 + (y - 2)^2, x semi-continuous in {0} or [1, 4], x + y = 2.5
    r = qomath.solve_miqp(np.diag([2.0, 2.0]), [-0.6, -4.0], [[1.0, 1.0]], [2.5], [2.5],
                          lb=[1.0, -10.0], ub=[4.0, 10.0], kinds=[2, 0], c0=0.09 + 4.0)
    assert r.status == qomath.MiqpStatus.OPTIMAL
    # x = 0, y = 2.5: 0.09 + 0.25; x = 1, y = 1.5: 0.49 + 0.25
    assert r.x[0] == pytest.approx(0.0, abs=1e-7) and r.x[1] == pytest.approx(2.5, abs=1e-7)
    assert r.objective == pytest.approx(0.34, abs=1e-7)


def test_infeasible_relaxation_and_limits():
    r = qomath.solve_miqp(None, [1.0, 1.0], [[1.0, 1.0], [1.0, 1.0]], [3.0, -np.inf], [np.inf, 1.0],
                          lb=[0, 0], ub=[10, 10], kinds=[1, 0])
    assert r.status == qomath.MiqpStatus.INFEASIBLE and not r.found and not r.root_relaxation_solved
    r = qomath.solve_miqp(np.eye(3), [-0.5, -1.5, -2.5], lb=[0, 0, 0], ub=[9, 9, 9], kinds=[1, 1, 1],
                          node_limit=1)
    assert r.status == qomath.MiqpStatus.NODE_LIMIT and r.nodes == 1


@pytest.mark.parametrize("kwargs,text", [
    (dict(P=np.eye(2), q=[1.0, 1.0], lb=[0, 0], ub=[np.inf, 1], kinds=[1, 0]), "finite|bound"),
    (dict(P=np.eye(2), q=[1.0, 1.0], lb=[0, 0], ub=[1, 1], kinds=[3, 0]), "kinds"),
    (dict(P=np.eye(2), q=[1.0, 1.0], lb=[0, 0], ub=[1, 1], kinds=[1]), "kinds"),
    (dict(P=np.eye(2), q=[1.0, 1.0], A=[[1.0, 1.0]], l=[2.0], u=[1.0]), "l, u"),
    (dict(P=np.eye(2), q=[1.0, 1.0], lb=[0, 0], ub=[1, 1], bogus=1), "bogus"),
])
def test_bad_inputs_raise_value_error(kwargs, text):
    with pytest.raises(ValueError, match=text):
        qomath.solve_miqp(**kwargs)


def test_results_equal_the_command_line_tool_bit_for_bit(source_dir, tmp_path):
    tool = os.environ.get("QOMATH_TOOL")
    if not tool or not os.path.exists(tool):
        pytest.skip("the qomath tool was not built")
    path = source_dir / "examples" / "small_miqp.mps"
    d = qomath.read_qps(path)
    kinds = np.where(d.is_semicontinuous, 2, np.where(d.is_integer, 1, 0))
    r = qomath.solve_miqp(d.P, d.q, d.A, d.l, d.u, d.lb, d.ub, kinds=kinds, c0=d.c0)
    out = json.loads(subprocess.run([tool, "miqp", str(path), "--json", "--log", "none"], cwd=tmp_path,
                                    capture_output=True, text=True, check=True).stdout)
    assert np.array_equal(r.x, np.array(out["x"])) and r.nodes == out["nodes"]
