#pragma once
// Random dense data and reference computations for the container tests.
#include <cfloat>
#include <cmath>
#include <random>

#include "QoMathNumerics.h"
#include "support/dense_util.h"

namespace qotest {

using QoMathLA::Matrix;
using QoMathLA::Range;
using QoMathLA::Vector;

inline Vector<double> vec(std::initializer_list<double> xs)
{
    Vector<double> v(static_cast<int>(xs.size()), xs.begin());
    return Vector<double>(v, false);
}

// How an operand is presented to an operation: as a compact matrix, as a
// sub-matrix view inside a larger block (leading dimension > rows), or as
// the transposed view of a stored transpose, or the transposed view of a
// sub-matrix of a larger block.
enum class Layout { Compact, SubView, Transposed, TransposedSubView };

inline const char* layoutName(Layout l)
{
    switch (l) {
    case Layout::Compact: return "compact";
    case Layout::SubView: return "sub-view";
    case Layout::Transposed: return "transposed";
    default: return "transposed sub-view";
    }
}

// An m x n operand holding the same logical elements as `values`.
inline Matrix<double> present(const Matrix<double>& values, Layout layout, unsigned seed)
{
    const int m = values.getRows(), n = values.getColumns();
    if (layout == Layout::Compact) return Matrix<double>(values);
    if (layout == Layout::SubView) {
        Matrix<double> big = randomMatrix(m + 3, n + 2, seed);
        Matrix<double> view = big(Range(2, 2 + m - 1), Range(1, 1 + n - 1));
        view.copyValues(values);
        return Matrix<double>(view, false);
    }
    if (layout == Layout::Transposed) {
        Matrix<double> stored(n, m);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) stored(j, i) = values(i, j);
        return stored.getTranspose();
    }
    Matrix<double> big = randomMatrix(n + 4, m + 1, seed);
    Matrix<double> view = big(Range(3, 3 + n - 1), Range(1, 1 + m - 1)).getTranspose();
    view.copyValues(values);
    return Matrix<double>(view, false);
}

// |computed - exact| <= 10 k eps (|A| |B|)_ij: the componentwise bound of an
// inner product of length k, checked on every element.
inline double productError(double computed, double exact, double absSum, int k)
{
    const double bound = 10.0 * (k > 0 ? k : 1) * DBL_EPSILON * absSum;
    const double err = std::fabs(computed - exact);
    return bound > 0.0 ? err / bound : (err == 0.0 ? 0.0 : INFINITY);
}

} // namespace qotest
