// screen_gains: the gain-matrix screening, findings handed back as arrays in
// the report's order (largest condition number first, NaNs last).
#include <algorithm>
#include <cmath>
#include <vector>

#include "native_support.h"

namespace qomath_py {
namespace {

using namespace QoMathLA;

// Arguments are checked and copied while the GIL is held, the analysis runs without it, and the
// findings are then written to new arrays.
py::tuple screenGains(const RealFortranArray& gains, int size, double threshold, int scaling,
                      bool sparse, const RealArray& weights)
{
    if (gains.ndim() != 2) badArgument("G", "expected a two-dimensional array");
    const int m = static_cast<int>(gains.shape(0));
    const int n = static_cast<int>(gains.shape(1));
    if (std::isnan(threshold)) badArgument("threshold", "must be a number");
    if (scaling < 0 || scaling > 4) badArgument("scaling", "must be 0 ... 4");
    const int kmax = std::min(m, n);
    // A matrix with no rows or no columns has kmax 0, so no size passes this test.
    if (size < 1 || size > kmax)
        badArgument("size", "must be 1 ... " + std::to_string(kmax) + " for a " +
                                std::to_string(m) + " x " + std::to_string(n) + " matrix");
    const py::ssize_t nw = vectorLength(weights, "weights");
    if (nw != 0 && scaling != 1) badArgument("weights", "are used by scaling 1 only");
    if (scaling == 1 && nw != m)
        badArgument("weights", "scaling 1 needs one weight per row (" + std::to_string(m) + ")");
    const double* w = weights.data();
    // The negated comparison catches NaN along with zero and negative weights; isfinite then rules
    // out infinity.
    for (py::ssize_t i = 0; i < nw; ++i)
        if (!(w[i] > 0.0) || !std::isfinite(w[i]))
            badArgument("weights", "must be positive and finite");

    Matrix<double> g(m, n);
    const double* src = gains.data();  // column-major, like the matrix
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) {
            // The cast comes before the product, so the offset is computed in py::ssize_t and a
            // large matrix cannot overflow int.
            const double v = src[i + static_cast<py::ssize_t>(j) * m];
            if (!std::isfinite(v)) badArgument("G", "gains must be finite");
            g(i, j) = v;
        }
    Vector<double> rowWeights(static_cast<int>(nw), w);

    QoSVDAnalysis analysis(g, rowWeights, size, scaling, !sparse, threshold);
    {
        // No Python object may be touched in this block. The GIL is taken back when the scope
        // ends, also by an exception, and the array allocations below need it.
        py::gil_scoped_release release;
        analysis.computeAnalysis();
    }

    // The report's order, by the report's own steps on the same sequence:
    // findings with a condition number first, sorted largest first.
    const int count = analysis.results.getSize();
    // Indices are reordered instead of the findings, which stay where the analysis put them.
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) order[i] = i;
    // NaN compares false with every number, which could break the strict ordering std::sort relies
    // on, so these findings are moved behind the sorted range first.
    auto numbers = std::partition(order.begin(), order.end(), [&](int i) {
        return !std::isnan(analysis.results[i].conditionNumber);
    });
    // Neither partition nor sort preserves the order of ties, so another algorithm here could
    // arrange equal findings differently.
    std::sort(order.begin(), numbers, [&](int a, int b) {
        return analysis.results[a] < analysis.results[b];
    });

    py::array_t<int> rows({count, size}), cols({count, size});
    py::array_t<double> cond(count), rga(count);
    int* r = rows.mutable_data();
    int* c = cols.mutable_data();
    double* cn = cond.mutable_data();
    double* rg = rga.mutable_data();
    for (int p = 0; p < count; ++p) {
        const SVDSubMatrix& f = analysis.results[order[p]];
        // Each finding fills one row of the C-ordered arrays: with size 2, entry 1 of finding 3
        // goes to position 7.
        for (int i = 0; i < size; ++i) {
            r[p * size + i] = f.rowIndices[i] - 1;  // 0-based for Python
            c[p * size + i] = f.colIndices[i] - 1;
        }
        cn[p] = f.conditionNumber;
        rg[p] = f.rga;
    }
    // The caller receives these by position, so their order is part of the interface.
    return py::make_tuple(rows, cols, cond, rga, analysis.combinationCount,
                          analysis.analysisCount);
}

} // namespace

void bindAnalysis(py::module_& m)
{
    // No argument has a default, so weights must be passed even when scaling is not 1, and must
    // then be empty.
    m.def("_screen_gains", &screenGains, py::arg("G"), py::arg("size"), py::arg("threshold"),
          py::arg("scaling"), py::arg("sparse"), py::arg("weights"));
}

} // namespace qomath_py
