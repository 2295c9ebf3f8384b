"""QoMathNumerics from Python: the interior-point QP solver (QpSolver,
solve_qp), the branch-and-bound MIQP solver (solve_miqp), sparse linear solvers, gain-matrix screening and QPS reading,
with NumPy arrays and SciPy sparse matrices in and out.

Matrices may be given as any ``scipy.sparse`` format or as dense NumPy
arrays; they are converted once, on entry, and the caller's arrays are never
modified nor kept after a call returns. Indices in results are 0-based.
Errors raise ``ValueError`` (wrong sizes, bad values; the argument is named),
``qomath.ParseError`` (a ``ValueError`` carrying ``file`` and ``line``),
``OSError`` (a file that cannot be read) or ``qomath.SolverError`` (a
factorization or solve the library could not carry out). The GIL is released
while the library computes, so Python threads may solve in parallel on
different objects.
"""
from __future__ import annotations

import enum
import threading
from dataclasses import dataclass
from typing import Optional, Sequence

import numpy as np
import scipy.sparse as sp

from . import _native
from ._native import ParseError, SolverError

__all__ = [
    "QpStatus",
    "QpResult",
    "QpSolver",
    "solve_qp",
    "MiqpStatus",
    "MiqpResult",
    "solve_miqp",
    "ParseError",
    "SolverError",
    "SparseLU",
    "SparseCholesky",
    "ScreeningResult",
    "screen_gains",
    "QpData",
    "read_qps",
]


def _canonical(A, name: str, kind=sp.csr_matrix, shape=None, square: bool = False):
    """A canonical copy of A in compressed rows (kind csr_matrix) or columns
    (csc_matrix): sorted indices, duplicates summed, float64."""
    if sp.issparse(A):
        M = kind(A, dtype=np.float64, copy=True)
    else:
        a = np.asarray(A, dtype=np.float64)
        if a.ndim != 2:
            raise ValueError(f"{name}: expected a matrix, got {a.ndim} dimension(s)")
        M = kind(a)
    M.sum_duplicates()
    M.sort_indices()
    if square and M.shape[0] != M.shape[1]:
        raise ValueError(f"{name}: expected a square matrix, got {M.shape[0]} x {M.shape[1]}")
    if shape is not None and M.shape != shape:
        raise ValueError(f"{name}: expected shape {shape}, got {M.shape}")
    return M


def _csr(A, name: str, square: bool = False) -> sp.csr_matrix:
    return _canonical(A, name, sp.csr_matrix, square=square)


def _csc(A, name: str, shape=None) -> sp.csc_matrix:
    return _canonical(A, name, sp.csc_matrix, shape=shape)


def _arrays(M: sp.csr_matrix):
    return (np.ascontiguousarray(M.indptr, dtype=np.int32),
            np.ascontiguousarray(M.indices, dtype=np.int32),
            np.ascontiguousarray(M.data, dtype=np.float64))


def _values_for(indptr, indices, shape, values, name: str) -> np.ndarray:
    """New values on a pattern: a matrix of the same pattern or its data array."""
    if sp.issparse(values) or (isinstance(values, np.ndarray) and values.ndim == 2):
        M = _csr(values, name)
        if (M.shape != shape or not np.array_equal(M.indptr, indptr)
                or not np.array_equal(M.indices, indices)):
            raise ValueError(f"{name}: the pattern differs from the factorized matrix's")
        return np.ascontiguousarray(M.data, dtype=np.float64)
    v = np.ascontiguousarray(values, dtype=np.float64)
    if v.ndim != 1 or v.shape[0] != indices.shape[0]:
        raise ValueError(f"{name}: expected {indices.shape[0]} values in the pattern's order")
    return v


class _Factorization:
    _native_type = None

    def __init__(self, A):
        M = _csr(A, "A", square=True)
        indptr, indices, data = _arrays(M)
        self._solver = self._native_type(M.shape[0], indptr, indices, data)
        # only the pattern is kept here; the values live in the native solver
        self._indptr, self._indices, self._shape = indptr, indices, M.shape
        self._lock = threading.Lock()

    @property
    def shape(self):
        return self._shape

    def solve(self, b) -> np.ndarray:
        """x with A x = b, for a vector b (n) or every column of a matrix b (n x k)."""
        b = np.asarray(b, dtype=np.float64)
        if not np.all(np.isfinite(b)):
            raise ValueError("b: entries must be finite")
        with self._lock:
            return self._solver.solve(np.ascontiguousarray(b))

    def refactorize(self, values) -> None:
        """Factorizes new values on the same pattern: a matrix with the same
        sparsity pattern, or the data array in canonical CSR order (sorted
        column indices, duplicates summed)."""
        v = _values_for(self._indptr, self._indices, self._shape, values, "values")
        with self._lock:
            self._solver.refactorize(v)


class SparseLU(_Factorization):
    """Sparse LU with threshold pivoting of a square matrix A (any SciPy
    sparse format or a dense array), factorized on construction.

    ``solve(b)`` solves for a vector or every column of a matrix;
    ``refactorize(values)`` factorizes new values on the same pattern
    without a new analysis. A singular matrix raises ``SolverError``.
    """
    _native_type = _native._SparseLU


class SparseCholesky(_Factorization):
    """Sparse Cholesky factorization of a symmetric positive-definite matrix
    A (its upper triangle is read; every diagonal entry must be stored and
    nonzero), factorized on construction.

    ``solve(b)`` and ``refactorize(values)`` as for ``SparseLU``; a matrix
    that is not positive definite raises ``ValueError``.
    """
    _native_type = _native._SparseCholesky


@dataclass
class ScreeningResult:
    """Findings of a gain-matrix screening, in the report's order (largest
    condition number first).

    ``findings`` is a structured array with fields ``rows`` and ``cols``
    (0-based indices, k each), ``condition`` and ``rga`` (the relative gain,
    for k = 2; 0 otherwise). ``combinations`` and ``analyses`` are the
    library's counters; ``row_names``/``col_names`` label the indices when
    names were given.
    """
    findings: np.ndarray
    combinations: int
    analyses: int
    size: int
    threshold: float
    row_names: Optional[Sequence[str]] = None
    col_names: Optional[Sequence[str]] = None

    def __len__(self):
        return self.findings.shape[0]

    def labels(self, i: int):
        """Row and column labels (names when given, else indices) of finding i."""
        f = self.findings[i]
        rows = [self.row_names[r] if self.row_names is not None else int(r) for r in f["rows"]]
        cols = [self.col_names[c] if self.col_names is not None else int(c) for c in f["cols"]]
        return rows, cols


def screen_gains(G, size: int, threshold: float, scaling: int = 0, sparse: bool = False,
                 weights=None, row_names=None, col_names=None) -> ScreeningResult:
    """Screens every size x size sub-matrix of the gain matrix G (m x n) and
    returns those whose condition number exceeds `threshold`.

    scaling: 0 none, 1 row weights (``weights``, one positive value per row)
    and weighted column means, 2 powers of ten, 3 iterative range scaling,
    4 each candidate equilibrated (dense analysis only). With sparse=True
    sub-matrices holding zero gains are analysed too. Singular candidates
    (condition number 0 in the library) are never findings.
    """
    g = np.asarray(G, dtype=np.float64)
    if g.ndim != 2:
        raise ValueError(f"G: expected a matrix, got {g.ndim} dimension(s)")
    if isinstance(size, bool) or int(size) != size:
        raise ValueError("size: must be an integer")
    w = np.zeros(0) if weights is None else np.ascontiguousarray(weights, dtype=np.float64)
    for names, count, label in ((row_names, g.shape[0], "row_names"),
                                (col_names, g.shape[1], "col_names")):
        if names is not None and len(names) != count:
            raise ValueError(f"{label}: expected {count} names, got {len(names)}")
    rows, cols, cond, rga, combinations, analyses = _native._screen_gains(
        np.asfortranarray(g), int(size), float(threshold), int(scaling), bool(sparse), w)
    k = int(size)
    findings = np.zeros(cond.shape[0], dtype=[("rows", np.int32, (k,)), ("cols", np.int32, (k,)),
                                              ("condition", np.float64), ("rga", np.float64)])
    findings["rows"] = rows
    findings["cols"] = cols
    findings["condition"] = cond
    findings["rga"] = rga
    return ScreeningResult(findings, int(combinations), int(analyses), k, float(threshold),
                           None if row_names is None else list(row_names),
                           None if col_names is None else list(col_names))


@dataclass
class QpData:
    """A QP read from a QPS/MPS file:

        minimise c0 + q'x + 1/2 x'Px  subject to  l <= A x <= u,  lb <= x <= ub

    P is the full symmetric Hessian and A the constraint matrix, both
    ``scipy.sparse.csc_matrix``; missing limits are +-inf. ``maximize`` says
    the file asked for a maximum (the data are as written). ``is_integer``
    and ``is_semicontinuous`` mark the columns of those kinds.
    """
    name: str
    P: sp.csc_matrix
    q: np.ndarray
    c0: float
    A: sp.csc_matrix
    l: np.ndarray
    u: np.ndarray
    lb: np.ndarray
    ub: np.ndarray
    row_names: list
    col_names: list
    row_types: str
    is_integer: np.ndarray
    is_semicontinuous: np.ndarray
    maximize: bool
    objective_name: str


def read_qps(path) -> QpData:
    """Reads a QPS/MPS file ("-" for standard input). A malformed file raises
    ``ParseError`` with the file, line and what was expected; a file that
    cannot be opened raises ``OSError``."""
    d = _native._read_qps(str(path))
    n, m = len(d["col_names"]), len(d["row_names"])
    ar, ac, av = d["A"]
    pr, pc, pv = d["P"]
    A = sp.csc_matrix((av, (ar, ac)), shape=(m, n))
    P = sp.csc_matrix((pv, (pr, pc)), shape=(n, n))
    return QpData(d["name"], P, d["q"], d["c0"], A, d["l"], d["u"], d["lb"], d["ub"],
                  d["row_names"], d["col_names"], d["row_types"],
                  d["is_integer"].astype(bool), d["is_semicontinuous"].astype(bool),
                  d["maximize"], d["objective_name"])


class QpStatus(enum.Enum):
    """How a QP solve ended."""
    OPTIMAL = "optimal"                        # every desired tolerance met
    OPTIMAL_INACCURATE = "optimal_inaccurate"  # stopped early; required tolerances met
    PRIMAL_INFEASIBLE = "primal_infeasible"    # certificate_y, certificate_z
    DUAL_INFEASIBLE = "dual_infeasible"        # unbounded: certificate_x
    ITERATION_LIMIT = "iteration_limit"
    TIME_LIMIT = "time_limit"
    NUMERICAL_FAILURE = "numerical_failure"


@dataclass
class QpResult:
    """The result of a QP solve, in the problem's own units.

    Multipliers satisfy P x + q + A'y + z = 0, with y_i >= 0 where the upper
    side u_i is active and y_i <= 0 where l_i is (z likewise for the
    bounds). For PRIMAL_INFEASIBLE, (certificate_y, certificate_z) is a
    Farkas certificate; for DUAL_INFEASIBLE, certificate_x is a direction
    of unbounded descent; both are checked by the library before they are
    reported, and are None for the other statuses. ``presolve`` says what
    the presolve did (outcome, sizes before and after, rows and columns
    removed per rule as (rule, rows, columns), passes, seconds, and for an
    infeasible outcome the finding with the row or column); None when it
    was switched off. Infeasibility found by the presolve comes with its
    finding instead of certificate vectors.
    """
    status: QpStatus
    x: np.ndarray
    y: np.ndarray
    z: np.ndarray
    objective: float
    primal_residual: float
    dual_residual: float
    duality_gap: float
    iterations: int
    setup_time: float
    solve_time: float
    certificate_x: Optional[np.ndarray]
    certificate_y: Optional[np.ndarray]
    certificate_z: Optional[np.ndarray]
    presolve: Optional[dict] = None

    @property
    def usable(self) -> bool:
        return self.status in (QpStatus.OPTIMAL, QpStatus.OPTIMAL_INACCURATE)


def _vector(v, n, name, fill):
    if v is None:
        return np.full(n, fill)
    a = np.array(v, dtype=np.float64).reshape(-1) if np.ndim(v) else np.full(n, float(v))
    if a.shape[0] != n:
        raise ValueError(f"{name}: expected {n} entries, got {a.shape[0]}")
    return np.ascontiguousarray(a)


def _hessian_upper(P, n, hessian):
    """P's upper triangle in canonical CSC; P given full or as its upper triangle."""
    M = _csc(P, "P", (n, n)) if P is not None else sp.csc_matrix((n, n))
    if not np.all(np.isfinite(M.data)):
        raise ValueError("P: entries must be finite")
    lower = sp.tril(M, -1)
    if hessian not in ("auto", "full", "upper"):
        raise ValueError("hessian: expected 'auto', 'full' or 'upper'")
    if hessian == "upper" and lower.nnz:
        raise ValueError("P: entries below the diagonal, but hessian='upper'")
    if hessian == "full" or (hessian == "auto" and lower.nnz):
        scale = abs(M).max() if M.nnz else 0.0
        if M.nnz and abs(M - M.T).max() > 1e-12 * scale:
            raise ValueError("P: a full Hessian must be symmetric")
    U = sp.triu(M, format="csc")
    U.sort_indices()
    return U


def _arrays_csc(M):
    return (np.ascontiguousarray(M.indptr, dtype=np.int32),
            np.ascontiguousarray(M.indices, dtype=np.int32),
            np.ascontiguousarray(M.data, dtype=np.float64))


class QpSolver:
    """The convex QP

        minimise 1/2 x'Px + q'x + c0  subject to  l <= A x <= u,  lb <= x <= ub

    set up once, then updated and solved any number of times without a new
    analysis. P and A may be any ``scipy.sparse`` format or dense arrays
    (converted once); P is taken full (it must then be symmetric) or as its
    upper triangle (``hessian='upper'``; the default 'auto' decides by the
    entries below the diagonal). +-inf, or any limit of magnitude at least
    the ``infinity`` setting (1e20), means no limit.

    Settings (keywords of setup and update_settings): max_iterations,
    time_limit (seconds per solve), relative_mu_tol, primal_infeasibility_tol,
    dual_infeasibility_tol and the three ``*_required`` tolerances,
    infinity, print_level, log (a callable taking each text piece of the
    log), observer (a callable taking a dict per iteration), warm_start,
    presolve (on by default; fixed at setup).

    ``update`` takes new q, c0, l, u, lb, ub, and new values of P (Px, in
    the order of P's upper triangle in CSC form) and of A (Ax, CSC order).
    The caller's arrays are copied and never kept.
    """

    def __init__(self):
        self._native = _native._QpSolver()
        self._lock = threading.Lock()
        self._n = self._m = None

    def setup(self, P, q, A=None, l=None, u=None, lb=None, ub=None, c0=0.0,
              hessian="auto", **settings) -> None:
        """Checks and takes the problem; the factorization is analysed here."""
        q = np.asarray(q, dtype=np.float64).reshape(-1)
        n = q.shape[0]
        Pu = _hessian_upper(P, n, hessian)
        Am = _csc(A, "A") if A is not None else sp.csc_matrix((0, n))
        if Am.shape[1] != n:
            raise ValueError(f"A: expected {n} columns, got {Am.shape[1]}")
        m = Am.shape[0]
        args = (n, m, *_arrays_csc(Pu), _vector(q, n, "q", 0.0), float(c0), *_arrays_csc(Am),
                _vector(l, m, "l", -np.inf), _vector(u, m, "u", np.inf),
                _vector(lb, n, "lb", -np.inf), _vector(ub, n, "ub", np.inf), settings)
        with self._lock:
            self._native.setup(*args)
            self._n, self._m = n, m

    def update(self, q=None, l=None, u=None, lb=None, ub=None, Px=None, Ax=None,
               c0=None) -> None:
        """New numbers on the problem of setup; the pattern stays."""
        self._check_setup()
        n, m = self._n, self._m
        values = {}
        if q is not None:
            values["q"] = _vector(q, n, "q", 0.0)
        if c0 is not None:
            values["c0"] = float(c0)
        for name, v, k in (("l", l, m), ("u", u, m), ("lb", lb, n), ("ub", ub, n)):
            if v is not None:
                values[name] = _vector(v, k, name, 0.0)
        for name, v in (("Px", Px), ("Ax", Ax)):
            if v is not None:
                values[name] = np.ascontiguousarray(np.asarray(v, dtype=np.float64).reshape(-1))
        with self._lock:
            self._native.update(values)

    def update_settings(self, **settings) -> None:
        """Changes limits, tolerances, log, observer or warm start."""
        self._check_setup()
        with self._lock:
            self._native.update_settings(settings)

    def solve(self, warm_start=None) -> QpResult:
        """Solves; warm_start is None (as the settings say), True/False, or a
        point (x, y, z) to start from."""
        self._check_setup()
        if warm_start is not None and not isinstance(warm_start, bool):
            x, y, z = warm_start
            warm_start = (_vector(x, self._n, "warm_start x", 0.0),
                          _vector(y, self._m, "warm_start y", 0.0),
                          _vector(z, self._n, "warm_start z", 0.0))
        with self._lock:
            d = self._native.solve(warm_start)
        d["status"] = QpStatus(d["status"])
        return QpResult(**d)

    def _check_setup(self):
        if self._n is None:
            raise RuntimeError("QpSolver: setup has not been called")


def solve_qp(P, q, A=None, l=None, u=None, lb=None, ub=None, c0=0.0, hessian="auto",
             **settings) -> QpResult:
    """Solves one QP (see QpSolver for the arguments and settings)."""
    solver = QpSolver()
    solver.setup(P, q, A, l, u, lb, ub, c0=c0, hessian=hessian, **settings)
    return solver.solve()


class MiqpStatus(enum.Enum):
    """How a branch-and-bound search ended."""
    OPTIMAL = "optimal"                      # complete: x is optimal within the gap
    INFEASIBLE = "infeasible"                # complete: no integer point is feasible
    NODE_LIMIT = "node_limit"
    TIME_LIMIT = "time_limit"
    UNBOUNDED = "unbounded"                  # the root relaxation is unbounded
    NUMERICAL_FAILURE = "numerical_failure"  # failed relaxations leave the gap open


@dataclass
class MiqpResult:
    """The result of solve_miqp. ``x`` is the best integer-feasible point
    (empty when none was found), ``objective`` its value with c0,
    ``best_bound`` a value no point is below, ``gap`` their relative
    difference. ``root_relaxation_solved`` is False when the search ended on
    the continuous relaxation itself (infeasible, unbounded or failed)."""
    status: MiqpStatus
    found: bool
    x: np.ndarray
    objective: float
    best_bound: float
    gap: float
    nodes: int
    failed_relaxations: int
    pruned_by_activity: int
    root_relaxation_solved: bool
    log_file: str
    seconds: float


def solve_miqp(P, q, A=None, l=None, u=None, lb=None, ub=None, kinds=None, c0=0.0,
               hessian="auto", **settings) -> MiqpResult:
    """Solves the mixed-integer convex QP

        minimise 1/2 x'Px + q'x + c0  subject to  l <= A x <= u,  lb <= x <= ub

    by branch and bound over QP relaxations (one analysis for the whole
    tree). ``kinds`` holds one code per variable: 0 continuous, 1 integer,
    2 semi-continuous (x = 0 or lb <= x <= ub). Integer and semi-continuous
    variables need finite bounds; continuous ones may be free (+-inf, or a
    magnitude of at least 1e20). Rows with l = u are equalities.

    Settings: node_limit, time_limit (seconds), relative_gap, absolute_gap,
    incumbent (a feasible point to start from), log_file or log_folder (the
    node log; by default none is written).
    """
    q = np.asarray(q, dtype=np.float64).reshape(-1)
    n = q.shape[0]
    U = _hessian_upper(P, n, hessian).toarray()
    Pfull = U + U.T - np.diag(np.diag(U))
    Am = _csc(A, "A").toarray() if A is not None else np.zeros((0, n))
    if Am.shape[1] != n:
        raise ValueError(f"A: expected {n} columns, got {Am.shape[1]}")
    m = Am.shape[0]
    lo, up = _vector(l, m, "l", -np.inf), _vector(u, m, "u", np.inf)
    if np.any(np.isnan(lo)) or np.any(np.isnan(up)) or np.any(lo > up):
        raise ValueError("l, u: each row needs l <= u (no NaN)")
    eq = lo == up
    if np.any(eq & ~np.isfinite(up)):
        raise ValueError("l, u: an equality row needs a finite value")
    # equality rows first, then each other row's finite sides in row order
    # (upper, then lower), as the command-line tool orders them
    sides = [(i, 1.0) for i in np.flatnonzero(eq)]
    for i in np.flatnonzero(~eq):
        if np.isfinite(up[i]):
            sides.append((i, 1.0))
        if np.isfinite(lo[i]):
            sides.append((i, -1.0))
    rows = np.array([s * Am[i] for i, s in sides]).reshape(len(sides), n)
    rhs = np.array([up[i] if s > 0 else -lo[i] for i, s in sides], dtype=np.float64)
    k = np.zeros(n, dtype=np.int32) if kinds is None else np.ascontiguousarray(kinds, dtype=np.int32)
    d = _native._solve_miqp(np.asfortranarray(Pfull), q, np.asfortranarray(rows), rhs, int(eq.sum()),
                            _vector(lb, n, "lb", -np.inf), _vector(ub, n, "ub", np.inf), k,
                            float(c0), settings)
    d["status"] = MiqpStatus(d["status"])
    return MiqpResult(**d)
