// Equality elimination: opposite row pairs of a less-or-equal system become
// equalities.
#include <cmath>

#include "qp/QoQuadraticProgram.h"

using namespace QoMathLA;

// Rows i-1 and i, for odd i, pair when their right-hand sides nearly cancel
// and row i is exactly the negation of row i-1 (a NaN never matches, 0.0
// matches -0.0). Marks: 1 first row of a pair (kept as an equality), 2 its
// partner (dropped), 0 an ordinary row (shifted by rhsShift).
int QoQuadraticProgram::RemoveEqualities(Matrix<double>& A, Vector<double>& b,
                                         double pairTolerance, double rhsShift)
{
    const int m = A.getRows();
    const int n = A.getColumns();
    if (b.getSize() < m) throw xmsg(5, "QoQuadraticProgram RemoveEqualities");

    Vector<int> mark(m);
    mark.fill(0);
    int pairs = 0;
    for (int i = 1; i < m; i += 2) {
        if (!(std::fabs(b[i - 1] + b[i]) < pairTolerance)) continue;
        bool match = true;
        for (int j = 0; j < n && match; ++j) match = -A(i - 1, j) == A(i, j);
        if (!match) continue;
        mark[i - 1] = 1;
        mark[i] = 2;
        ++pairs;
    }

    Matrix<double> reduced(m - pairs, n);
    Vector<double> rhs(m - pairs);
    int row = 0;
    auto take = [&](int i, double value) {
        for (int j = 0; j < n; ++j) reduced(row, j) = A(i, j);
        rhs[row++] = value;
    };
    for (int i = 0; i < m; ++i)
        if (mark[i] == 1) take(i, b[i]);
    for (int i = 0; i < m; ++i)
        if (mark[i] == 0) take(i, b[i] + rhsShift);

    A = MatrixSoft<double>(reduced);
    b = VectorSoft<double>(rhs);
    return pairs;
}
