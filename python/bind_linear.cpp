// SparseLU and SparseCholesky: factorize once, solve many right-hand sides,
// refactorize with new values on the same pattern. Each object holds the
// library solver, which keeps its own copy of the matrix. The GIL is
// released while the library works; the Python layer holds a lock per
// object, since one solver's work arrays must not serve two threads at once.
#include <cmath>

#include "native_support.h"

namespace qomath_py {
namespace {

using namespace QoMathLA;

// Solves with `solveOne` for b (n) or every column of b (n x k).
template <class SolveOne>
py::array_t<double> solveColumns(int n, const RealArray& b, SolveOne solveOne)
{
    if (b.ndim() != 1 && b.ndim() != 2) badArgument("b", "expected a vector or a matrix");
    if (b.shape(0) != n)
        badArgument("b", "has " + std::to_string(b.shape(0)) + " rows, the matrix " +
                             std::to_string(n));
    const py::ssize_t k = b.ndim() == 1 ? 1 : b.shape(1);
    py::array_t<double> x(b.ndim() == 1 ? std::vector<py::ssize_t>{n}
                                        : std::vector<py::ssize_t>{n, k});
    const double* bp = b.data();
    double* xp = x.mutable_data();
    {
        py::gil_scoped_release release;
        Vector<double> column(n);
        for (py::ssize_t j = 0; j < k; ++j) {
            for (int i = 0; i < n; ++i) column[i] = bp[i * k + j];
            const VectorSoft<double> sol = solveOne(column);
            for (int i = 0; i < n; ++i) xp[i * k + j] = sol[i];
        }
    }
    return x;
}

// The new values of a refactorization: `count` finite entries.
const double* checkedValues(const RealArray& data, int count)
{
    if (vectorLength(data, "values") != count)
        badArgument("values", "expected " + std::to_string(count) + " entries");
    const double* v = data.data();
    for (int k = 0; k < count; ++k)
        if (!std::isfinite(v[k])) badArgument("values", "entries must be finite");
    return v;
}

class SparseLU {
public:
    SparseLU(int n, const IntArray& indptr, const IntArray& indices, const RealArray& data)
        : n(n), matrix(sparseFromCsr(n, n, indptr, indices, data, "A"))
    {
        py::gil_scoped_release release;
        solver = GaussianSolver(matrix);
        try {
            solver.initialize();
            solver.factorize();
        } catch (int) {
            throw xmsg(7, "SparseLU: the matrix is singular or its values are not finite");
        }
    }

    py::array_t<double> solve(const RealArray& b)
    {
        return solveColumns(n, b, [&](const Vector<double>& c) { return solver.solve(c); });
    }

    // data: the stored values in the pattern's order (as given at
    // construction, in canonical compressed-row order).
    void refactorize(const RealArray& data)
    {
        const double* v = checkedValues(data, matrix.nonzeros);
        py::gil_scoped_release release;
        double* stored = solver.matrix.getValueData();
        for (int k = 0; k < matrix.nonzeros; ++k) stored[k] = v[k];
        try {
            solver.factorize();
        } catch (int) {
            throw xmsg(7, "SparseLU refactorize: the matrix is singular");
        }
    }

    int order() const { return n; }
    int nonzeros() const { return matrix.nonzeros; }

private:
    int n;
    SparseMatrix<double> matrix;
    GaussianSolver solver;
};

class SparseCholesky {
public:
    SparseCholesky(int n, const IntArray& indptr, const IntArray& indices, const RealArray& data)
        : n(n), matrix(sparseFromCsr(n, n, indptr, indices, data, "A"))
    {
        py::gil_scoped_release release;
        try {
            solver = CholeskySolver(matrix);
        } catch (const xmsg&) {
            throw py::value_error("A: every diagonal entry must be stored and nonzero");
        }
        solver.initialize();
        factorize();
    }

    py::array_t<double> solve(const RealArray& b)
    {
        return solveColumns(n, b, [&](const Vector<double>& c) { return solver.solve(c); });
    }

    void refactorize(const RealArray& data)
    {
        const double* v = checkedValues(data, matrix.nonzeros);
        SparseMatrix<double> updated(matrix);
        double* stored = updated.getValueData();
        for (int k = 0; k < matrix.nonzeros; ++k) stored[k] = v[k];
        py::gil_scoped_release release;
        solver.updateValues(updated);
        factorize();
    }

    int order() const { return n; }
    int nonzeros() const { return matrix.nonzeros; }

private:
    void factorize()
    {
        int info = 0;
        solver.factorize(info);
        if (info != 0) {
            throw py::value_error("A: not positive definite (leading minor " +
                                  std::to_string(info) + " of the ordered matrix)");
        }
    }

    int n;
    SparseMatrix<double> matrix;
    CholeskySolver solver;
};

} // namespace

void bindLinearSolvers(py::module_& m)
{
    py::class_<SparseLU>(m, "_SparseLU")
        .def(py::init<int, const IntArray&, const IntArray&, const RealArray&>())
        .def("solve", &SparseLU::solve)
        .def("refactorize", &SparseLU::refactorize)
        .def_property_readonly("order", &SparseLU::order)
        .def_property_readonly("nonzeros", &SparseLU::nonzeros);
    py::class_<SparseCholesky>(m, "_SparseCholesky")
        .def(py::init<int, const IntArray&, const IntArray&, const RealArray&>())
        .def("solve", &SparseCholesky::solve)
        .def("refactorize", &SparseCholesky::refactorize)
        .def_property_readonly("order", &SparseCholesky::order)
        .def_property_readonly("nonzeros", &SparseCholesky::nonzeros);
}

} // namespace qomath_py
