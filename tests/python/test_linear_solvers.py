import threading

import numpy as np
import pytest
import scipy.sparse as sp

import qomath

EPS = np.finfo(float).eps


def scaled_residual(A, x, b):
    """||Ax - b|| / (n ||A|| ||x|| eps), column by column (largest)."""
    n = A.shape[0]
    r = A @ x - b
    norm_a = sp.linalg.norm(A, np.inf) if sp.issparse(A) else np.linalg.norm(A, np.inf)
    x2 = x.reshape(n, -1)
    r2 = r.reshape(n, -1)
    return max(np.linalg.norm(r2[:, j], np.inf) /
               (n * norm_a * max(np.linalg.norm(x2[:, j], np.inf), 1e-300) * EPS)
               for j in range(x2.shape[1]))


def random_unsymmetric(rng, n, density):
    A = sp.random(n, n, density=density, random_state=rng, format="csr")
    return (A + sp.diags(rng.uniform(1, 2, n) * n * density)).tocsr()


def random_spd(rng, n, density):
    B = sp.random(n, n, density=density, random_state=rng)
    return (B @ B.T + sp.eye(n)).tocsc()


SHAPES = [(1, 1.0), (7, 0.5), (60, 0.1), (400, 0.01), (2000, 0.002)]


@pytest.mark.parametrize("n,density", SHAPES)
@pytest.mark.parametrize("fmt", ["csr", "csc", "coo", "dense"])
def test_lu_solves_vectors_and_matrices(rng, n, density, fmt):
    A = random_unsymmetric(rng, n, density)
    given = A.toarray() if fmt == "dense" else A.asformat(fmt)
    lu = qomath.SparseLU(given)
    b = rng.normal(size=n)
    assert scaled_residual(A, lu.solve(b), b) < 10, "LU solve of a vector"
    B = rng.normal(size=(n, 3))
    X = lu.solve(B)
    assert X.shape == (n, 3)
    assert scaled_residual(A, X, B) < 10, "LU solve of every column of a matrix"


@pytest.mark.parametrize("n,density", SHAPES)
def test_cholesky_solves(rng, n, density):
    A = random_spd(rng, n, density)
    ch = qomath.SparseCholesky(A)
    b = rng.normal(size=n)
    assert scaled_residual(A, ch.solve(b), b) < 10


def test_cholesky_refactorize_equals_a_fresh_factorization(rng):
    # the ordering depends on the pattern only, so the factors are the same
    A = random_spd(rng, 300, 0.02)
    A2 = (2.0 * A + 3.0 * sp.eye(300)).tocsc()  # same pattern: A stores its diagonal
    solver = qomath.SparseCholesky(A)
    solver.refactorize(A2)
    b = rng.normal(size=300)
    fresh = qomath.SparseCholesky(A2)
    assert np.array_equal(solver.solve(b), fresh.solve(b)), "refactorized and fresh solves differ"


def test_lu_refactorize_solves_the_new_values(rng):
    # pivots chosen on the first values may differ from a fresh analysis's,
    # so the refactorized solve is judged by its residual
    A = random_unsymmetric(rng, 400, 0.01)
    A2 = A.copy()
    A2.data = A2.data * rng.uniform(0.5, 2.0, A2.data.shape)
    lu = qomath.SparseLU(A)
    lu.refactorize(A2)
    b = rng.normal(size=400)
    assert scaled_residual(A2, lu.solve(b), b) < 10, "refactorized LU against the new values"
    assert scaled_residual(A, qomath.SparseLU(A).solve(b), b) < 10


def test_refactorize_takes_the_data_array_in_canonical_order(rng):
    A = random_unsymmetric(rng, 50, 0.1)
    lu = qomath.SparseLU(A)
    A3 = A.copy()
    A3.data = A3.data * 3.0
    csr = A3.tocsr()
    csr.sort_indices()
    lu.refactorize(csr.data)
    b = rng.normal(size=50)
    assert scaled_residual(A3, lu.solve(b), b) < 10


def test_inputs_are_left_alone(rng):
    A = random_unsymmetric(rng, 80, 0.05).tocsc()
    before = (A.data.copy(), A.indices.copy(), A.indptr.copy())
    b = rng.normal(size=80)
    b_before = b.copy()
    lu = qomath.SparseLU(A)
    lu.solve(b)
    A.data[:] = 0.0  # the solver kept no reference to the caller's arrays
    assert scaled_residual(sp.csc_matrix((before[0], before[1], before[2]), shape=(80, 80)),
                           lu.solve(b), b) < 10
    assert np.array_equal(b, b_before)


@pytest.mark.parametrize("make,error,text", [
    (lambda: qomath.SparseLU(np.ones((3, 2))), ValueError, "square"),
    (lambda: qomath.SparseLU(sp.csr_matrix((3, 3))), qomath.SolverError, "singular"),
    (lambda: qomath.SparseLU(np.array([[1.0, np.nan], [0, 1]])), ValueError, "finite"),
    (lambda: qomath.SparseLU(np.eye(3)).solve(np.ones(4)), ValueError, "b"),
    (lambda: qomath.SparseLU(np.eye(3)).solve(np.array([1.0, np.inf, 0])), ValueError, "b"),
    (lambda: qomath.SparseLU(np.eye(3)).refactorize(np.ones(4)), ValueError, "values"),
    (lambda: qomath.SparseLU(np.eye(3)).refactorize(sp.csr_matrix(np.ones((3, 3)))),
     ValueError, "pattern"),
    (lambda: qomath.SparseCholesky(np.array([[1.0, 2.0], [2.0, 1.0]])), ValueError,
     "positive definite"),
    (lambda: qomath.SparseCholesky(np.array([[0.0, 1.0], [1.0, 1.0]])), ValueError, "diagonal"),
])
def test_bad_inputs_raise_with_the_argument_named(make, error, text):
    with pytest.raises(error, match=text):
        make()


def test_threads_get_the_results_of_one_thread(rng):
    systems = [random_unsymmetric(rng, 1500, 0.003) for _ in range(4)]
    rhs = [rng.normal(size=1500) for _ in range(4)]
    alone = [qomath.SparseLU(A).solve(b) for A, b in zip(systems, rhs)]
    together = [None] * 4

    def work(i):
        together[i] = qomath.SparseLU(systems[i]).solve(rhs[i])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for i in range(4):
        assert np.array_equal(alone[i], together[i]), f"thread {i} differs from its lone run"


def test_no_memory_growth_over_many_calls(rng):
    A = random_unsymmetric(rng, 30, 0.2)
    b = rng.normal(size=30)

    def rss_kb():
        with open("/proc/self/statm") as f:
            return int(f.read().split()[1]) * 4

    for _ in range(500):  # warm up the allocator
        qomath.SparseLU(A).solve(b)
    start = rss_kb()
    for _ in range(10000):
        qomath.SparseLU(A).solve(b)
    assert rss_kb() - start < 4096, "resident memory grew by more than 4 MB over 10^4 calls"
