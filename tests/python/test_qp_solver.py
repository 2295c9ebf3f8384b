import json
import os
import subprocess

import numpy as np
import pytest
import scipy.sparse as sp

import qomath

cvxopt = pytest.importorskip("cvxopt")
from cvxopt import solvers as cvx_solvers  # noqa: E402

cvx_solvers.options.update(show_progress=False, abstol=1e-10, reltol=1e-10, feastol=1e-10)


def random_qp(rng, n, m_ineq, m_eq):
    """A feasible, bounded convex QP in the package's form, and its parts."""
    B = rng.normal(size=(n, n))
    P = B @ B.T / n + 0.1 * np.eye(n)
    q = rng.normal(size=n)
    G = rng.normal(size=(m_ineq, n))
    x0 = rng.normal(size=n)
    h = G @ x0 + rng.uniform(0.1, 1.0, m_ineq)
    E = rng.normal(size=(m_eq, n))
    b = E @ x0
    A = np.vstack([G, E])
    l = np.concatenate([np.full(m_ineq, -np.inf), b])
    u = np.concatenate([h, b])
    return P, q, A, l, u, (G, h, E, b)


def cvxopt_solution(P, q, G, h, E, b):
    m = cvxopt.matrix
    kw = dict(A=m(E), b=m(b)) if E.shape[0] else {}
    s = cvx_solvers.qp(m(P), m(q), m(G), m(h), **kw)
    assert s["status"] == "optimal"
    return np.array(s["x"]).reshape(-1)


def kkt_residual(P, q, A, x, y, z):
    r = P @ x + q + A.T @ y + z
    return np.linalg.norm(r, np.inf) / max(1.0, np.linalg.norm(q, np.inf))


@pytest.mark.parametrize("n,m_ineq,m_eq", [(1, 1, 0), (5, 3, 1), (20, 30, 5), (60, 20, 20),
                                           (120, 200, 10)])
def test_random_qps_agree_with_cvxopt(rng, n, m_ineq, m_eq):
    P, q, A, l, u, (G, h, E, b) = random_qp(rng, n, m_ineq, m_eq)
    r = qomath.solve_qp(sp.csc_matrix(P), q, sp.csr_matrix(A), l, u)
    assert r.status == qomath.QpStatus.OPTIMAL
    x_ref = cvxopt_solution(P, q, G, h, E, b)
    f_ref = 0.5 * x_ref @ P @ x_ref + q @ x_ref
    assert abs(r.objective - f_ref) <= 1e-7 * max(1.0, abs(f_ref)), "objective vs CVXOPT"
    assert np.linalg.norm(r.x - x_ref, np.inf) <= 1e-5 * max(1.0, np.linalg.norm(x_ref, np.inf))
    assert kkt_residual(P, q, A, r.x, r.y, r.z) < 1e-7, "stationarity P x + q + A'y + z = 0"
    assert np.all(A[:m_ineq] @ r.x <= u[:m_ineq] + 1e-8), "an inequality row is violated"
    assert np.all(r.y[:m_ineq] >= -1e-9), "a multiplier of an upper side is negative"


def test_bounds_and_two_sided_rows(rng):
    n = 8
    P = np.eye(n)
    q = rng.normal(size=n) * 3
    A = rng.normal(size=(4, n))
    l, u = -np.ones(4), np.ones(4)
    lb, ub = -0.5 * np.ones(n), np.full(n, np.inf)
    lb[0] = -1e20  # the conventional "no limit"
    r = qomath.solve_qp(P, q, A, l, u, lb, ub)
    assert r.usable
    G = np.vstack([A, -A, -np.eye(n)[1:]])
    h = np.concatenate([u, -l, 0.5 * np.ones(n - 1)])
    x_ref = cvxopt_solution(P, q, G, h, np.zeros((0, n)), np.zeros(0))
    assert np.linalg.norm(r.x - x_ref, np.inf) < 1e-6
    assert kkt_residual(P, q, A, r.x, r.y, r.z) < 1e-7


def test_upper_triangle_and_full_hessian_give_the_same_answer(rng):
    P, q, A, l, u, _ = random_qp(rng, 15, 10, 2)
    full = qomath.solve_qp(P, q, A, l, u)
    upper = qomath.solve_qp(sp.triu(P), q, A, l, u, hessian="upper")
    assert np.array_equal(full.x, upper.x)


def test_update_then_solve_equals_a_fresh_setup(rng):
    P, q, A, l, u, _ = random_qp(rng, 12, 8, 3)
    solver = qomath.QpSolver()
    solver.setup(P, q, A, l, u)
    solver.solve()
    q2, u2 = q + 0.3, u.copy()
    u2[:8] += 0.2
    Ps = sp.triu(sp.csc_matrix(P), format="csc")
    Ps.sort_indices()
    solver.update(q=q2, u=u2, Px=Ps.data * 1.5)
    updated = solver.solve()
    fresh = qomath.solve_qp(P * 1.5, q2, A, l, u2)
    assert np.allclose(updated.x, fresh.x, rtol=0, atol=1e-9), "update differs from a fresh setup"
    assert updated.status == fresh.status


def support(y, lo, up):
    """sum of up_i y_i+ - lo_i y_i- (the certificate's bound on y'(A x))."""
    pos, neg = np.maximum(y, 0), np.maximum(-y, 0)
    with np.errstate(invalid="ignore"):
        return np.sum(np.where(pos > 0, up * pos, 0.0)) - np.sum(np.where(neg > 0, lo * neg, 0.0))


def test_infeasible_and_unbounded_problems_come_with_certificates():
    # x1 + x2 >= 3, x1 + 2 x2 <= 1, x >= 0
    A = np.array([[1.0, 1.0], [1.0, 2.0]])
    l, u = np.array([3.0, -np.inf]), np.array([np.inf, 1.0])
    lb, ub = np.zeros(2), np.full(2, np.inf)
    r = qomath.solve_qp(None, [1.0, 1.0], A, l, u, lb, ub)
    assert r.status == qomath.QpStatus.PRIMAL_INFEASIBLE
    y, z = r.certificate_y, r.certificate_z
    assert np.linalg.norm(A.T @ y + z, np.inf) < 1e-8, "A'y + z = 0"
    assert support(y, l, u) + support(z, lb, ub) < 0, "the certificate bounds y'Ax + z'x below 0"
    assert r.iterations <= 50
    # min -x, x >= 0
    r = qomath.solve_qp(None, [-1.0], lb=[0.0])
    assert r.status == qomath.QpStatus.DUAL_INFEASIBLE
    assert r.certificate_x[0] > 0 and r.iterations <= 50


def test_limits_and_callbacks(rng):
    P, q, A, l, u, _ = random_qp(rng, 10, 5, 0)
    assert qomath.solve_qp(P, q, A, l, u, max_iterations=0).status == qomath.QpStatus.ITERATION_LIMIT
    assert qomath.solve_qp(P, q, A, l, u, time_limit=0.0).status == qomath.QpStatus.TIME_LIMIT
    seen, text = [], []
    r = qomath.solve_qp(P, q, A, l, u, observer=seen.append, log=text.append, print_level=1)
    assert len(seen) >= r.iterations and seen[0]["iteration"] == 0
    assert "".join(text).strip(), "the log callback received nothing"


@pytest.mark.parametrize("kwargs,error,text", [
    (dict(q=[1.0, 2.0], P=np.eye(3)), ValueError, "P"),
    (dict(q=[1.0], P=[[1.0]], A=[[1.0, 2.0]], l=[0.0], u=[1.0]), ValueError, "A"),
    (dict(q=[1.0], P=[[1.0]], A=[[1.0]], l=[0.0, 1.0], u=[1.0]), ValueError, "l"),
    (dict(q=[1.0], P=[[1.0]], A=[[1.0]], l=[2.0], u=[1.0]), ValueError, "l"),
    (dict(q=[np.nan], P=[[1.0]]), ValueError, "q"),
    (dict(q=[1.0, 1.0], P=[[1.0, 2.0], [0.0, 1.0]], hessian="full"), ValueError, "symmetric"),
    (dict(q=[1.0, 1.0], P=[[1.0, 0.0], [1.0, 1.0]], hessian="upper"), ValueError, "below"),
    (dict(q=[1.0], P=[[-1.0]], lb=[-1.0], ub=[2.0]), ValueError, "convex"),
    (dict(q=[1.0], P=[[1.0]], lb=[1.0], ub=[0.0]), ValueError, "lb"),
    (dict(q=[1.0], P=[[1.0]], bogus=1), ValueError, "bogus"),
])
def test_bad_inputs_raise_value_error_naming_the_argument(kwargs, error, text):
    with pytest.raises(error, match=text):
        qomath.solve_qp(**kwargs)


def test_inputs_are_left_alone(rng):
    P, q, A, l, u, _ = random_qp(rng, 6, 4, 1)
    Ps, As = sp.csc_matrix(P), sp.csr_matrix(A)
    copies = [Ps.data.copy(), As.data.copy(), q.copy(), l.copy(), u.copy()]
    solver = qomath.QpSolver()
    solver.setup(Ps, q, As, l, u)
    solver.solve()
    for before, now in zip(copies, [Ps.data, As.data, q, l, u]):
        assert np.array_equal(before, now)


def test_results_equal_the_command_line_tool_bit_for_bit(source_dir):
    tool = os.environ.get("QOMATH_TOOL")
    if not tool or not os.path.exists(tool):
        pytest.skip("the qomath tool was not built")
    path = source_dir / "examples" / "mpc_qp.qps"
    d = qomath.read_qps(path)
    r = qomath.solve_qp(d.P, d.q, d.A, d.l, d.u, d.lb, d.ub, c0=d.c0)
    out = json.loads(subprocess.run([tool, "qp", str(path), "--json", "--full"],
                                    capture_output=True, text=True, check=True).stdout)
    assert np.array_equal(r.x, np.array(out["x"]))
    assert r.objective == out["objective"] and r.iterations == out["iterations"]


def test_no_memory_growth_over_many_solves(rng):
    P, q, A, l, u, _ = random_qp(rng, 10, 6, 2)
    solver = qomath.QpSolver()
    solver.setup(P, q, A, l, u)

    def rss_kb():
        with open("/proc/self/statm") as f:
            return int(f.read().split()[1]) * 4

    for _ in range(300):
        solver.update(q=q)
        solver.solve()
    start = rss_kb()
    for i in range(10000):
        solver.update(q=q + 1e-3 * (i % 7))
        solver.solve()
    assert rss_kb() - start < 4096, "resident memory grew by more than 4 MB over 10^4 solves"


def test_presolve_report_and_switch():
    # x3 fixed by its bounds, row 2 a singleton: both presolved away
    P = np.eye(3)
    q = np.array([-1.0, -2.0, -3.0])
    A = np.array([[1.0, 1.0, 1.0], [0.0, 1.0, 0.0]])
    l, u = np.array([-np.inf, -np.inf]), np.array([2.0, 0.5])
    lb, ub = np.array([0.0, 0.0, 1.0]), np.array([np.inf, np.inf, 1.0])
    on = qomath.solve_qp(P, q, A, l, u, lb, ub)
    off = qomath.solve_qp(P, q, A, l, u, lb, ub, presolve=False)
    assert on.presolve is not None and on.presolve["reduced_columns"] < 3
    assert off.presolve is None
    assert np.allclose(on.x, off.x, atol=1e-8) and abs(on.objective - off.objective) < 1e-9
    assert kkt_residual(P, q, A, on.x, on.y, on.z) < 1e-8, "postsolved multipliers"
    # an empty row that cannot hold: infeasible at once, the row named
    bad = qomath.solve_qp(P, q, np.array([[0.0, 0.0, 0.0]]), [1.0], [2.0], lb, ub)
    assert bad.status == qomath.QpStatus.PRIMAL_INFEASIBLE and bad.iterations == 0
    assert bad.presolve["infeasible_row"] == 0 and bad.presolve["finding"]
