import itertools

import numpy as np
import pytest

import qomath


def numpy_findings(G, k, threshold):
    """Every k x k sub-matrix's condition number by NumPy's SVD."""
    found = {}
    m, n = G.shape
    for rows in itertools.combinations(range(m), k):
        for cols in itertools.combinations(range(n), k):
            s = np.linalg.svd(G[np.ix_(rows, cols)], compute_uv=False)
            if s[-1] > 0 and s[0] / s[-1] > threshold:
                found[(rows, cols)] = s[0] / s[-1]
    return found


@pytest.mark.parametrize("m,n,k", [(4, 4, 1), (6, 5, 2), (7, 6, 3), (5, 9, 2)])
def test_findings_match_numpy(rng, m, n, k):
    G = rng.normal(size=(m, n)) + 0.1
    threshold = 1.0 if k == 1 else 5.0
    result = qomath.screen_gains(G, k, threshold)
    reference = numpy_findings(G, k, threshold)
    got = {(tuple(f["rows"]), tuple(f["cols"])): f["condition"] for f in result.findings}
    assert set(got) == set(reference), "findings differ from NumPy's"
    for key, cond in reference.items():
        assert abs(got[key] - cond) <= 1e-10 * cond, f"condition number of {key}"
    assert result.combinations == len(list(itertools.combinations(range(m), k))) * \
        len(list(itertools.combinations(range(n), k)))
    assert np.all(np.diff(result.findings["condition"]) <= 0), "not in the report's order"
    if k != 2:
        assert np.all(result.findings["rga"] == 0.0)


def test_relative_gain_of_two_by_two(rng):
    G = np.array([[1.0, 0.9], [0.9, 1.0]])
    result = qomath.screen_gains(G, 2, 1.0)
    assert len(result) == 1
    # lambda_11 = g11 g22 / (g11 g22 - g12 g21)
    assert result.findings[0]["rga"] == pytest.approx(1.0 / (1.0 - 0.81), rel=1e-12)


def test_sparse_candidates_and_names(rng):
    G = rng.normal(size=(5, 4))
    G[1, 2] = 0.0
    dense = qomath.screen_gains(G, 2, 1.0)
    sparse = qomath.screen_gains(G, 2, 1.0, sparse=True,
                                 row_names=list("abcde"), col_names=list("wxyz"))
    assert sparse.analyses > dense.analyses, "zero-gain candidates were not analysed"
    rows, cols = sparse.labels(0)
    assert all(r in "abcde" for r in rows) and all(c in "wxyz" for c in cols)


@pytest.mark.parametrize("scaling", [0, 1, 2, 3, 4])
def test_every_scaling_mode_runs(rng, scaling):
    G = rng.uniform(0.1, 10.0, size=(5, 5))
    weights = np.linspace(1.0, 2.0, 5) if scaling == 1 else None
    result = qomath.screen_gains(G, 2, 1.0, scaling=scaling, weights=weights)
    assert result.analyses == 100


def test_gains_are_left_alone(rng):
    G = rng.normal(size=(4, 4))
    before = G.copy()
    qomath.screen_gains(G, 2, 1.0, scaling=3)
    assert np.array_equal(G, before)


@pytest.mark.parametrize("kwargs,text", [
    (dict(G=np.ones(3), size=1, threshold=1.0), "G"),
    (dict(G=np.ones((3, 3)), size=4, threshold=1.0), "size"),
    (dict(G=np.ones((3, 3)), size=0, threshold=1.0), "size"),
    (dict(G=np.ones((3, 3)), size=2, threshold=float("nan")), "threshold"),
    (dict(G=np.ones((3, 3)), size=2, threshold=1.0, scaling=7), "scaling"),
    (dict(G=np.ones((3, 3)), size=2, threshold=1.0, scaling=1), "weights"),
    (dict(G=np.ones((3, 3)), size=2, threshold=1.0, scaling=1, weights=[1, -1, 1]), "weights"),
    (dict(G=np.ones((3, 3)), size=2, threshold=1.0, weights=[1, 1, 1]), "weights"),
    (dict(G=np.array([[1, np.inf], [1, 1]]), size=1, threshold=1.0), "G"),
    (dict(G=np.ones((3, 3)), size=2, threshold=1.0, row_names=["a"]), "row_names"),
])
def test_bad_inputs_raise_value_error_naming_the_argument(kwargs, text):
    with pytest.raises(ValueError, match=text):
        qomath.screen_gains(**kwargs)
