import numpy as np
import pytest
import scipy.sparse as sp

import qomath


def test_reads_the_shipped_mpc_problem(source_dir):
    d = qomath.read_qps(source_dir / "examples" / "mpc_qp.qps")
    assert d.name == "MPC_QP"
    n, m = len(d.col_names), len(d.row_names)
    assert d.A.shape == (m, n) and d.P.shape == (n, n)
    assert isinstance(d.A, sp.csc_matrix) and isinstance(d.P, sp.csc_matrix)
    assert abs(d.P - d.P.T).max() == 0.0, "P must come back full and symmetric"
    assert d.q.shape == (n,) and d.lb.shape == (n,) and d.l.shape == (m,)
    assert set(d.row_types) <= set("ELG")


def test_integer_and_semicontinuous_columns(source_dir):
    d = qomath.read_qps(source_dir / "examples" / "small_miqp.mps")
    assert d.is_integer.sum() == 2 and d.is_semicontinuous.sum() == 1


def test_bounds_and_ranges(tmp_path):
    path = tmp_path / "t.qps"
    path.write_text("NAME T\nROWS\n N obj\n G r1\n E r2\nCOLUMNS\n"
                    "    x obj 1 r1 1\n    x r2 1\n    y r1 2\nRHS\n    rhs r1 1 r2 3\n"
                    "    rhs obj -2\nRANGES\n    rng r1 4\nBOUNDS\n FR bnd x\n UP bnd y 5\n"
                    "QUADOBJ\n    x x 2\nENDATA\n")
    d = qomath.read_qps(path)
    assert list(d.l) == [1.0, 3.0] and list(d.u) == [5.0, 3.0]
    assert d.lb[0] == -np.inf and d.ub[0] == np.inf and d.ub[1] == 5.0
    assert d.c0 == 2.0
    assert d.P.toarray().tolist() == [[2.0, 0.0], [0.0, 0.0]]


def test_errors_name_file_and_line(tmp_path):
    path = tmp_path / "bad.qps"
    path.write_text("NAME x\nROWS\n N obj\n L c1\nCOLUMNS\n    x obj 1 c1 zz\nENDATA\n")
    with pytest.raises(qomath.ParseError) as err:
        qomath.read_qps(path)
    assert err.value.line == 6 and err.value.file == str(path)
    assert isinstance(err.value, ValueError)
    with pytest.raises(OSError):
        qomath.read_qps(tmp_path / "missing.qps")
