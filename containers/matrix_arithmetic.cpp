// Negation, stacking and row/column scaling of dense matrices.
#include "containers/MatrixArithmetic.h"

namespace QoMathLA {

// Results built in a local matrix are returned as a fresh prvalue sharing
// its block (Matrix(local, false)), so no element is copied on the way out.

Matrix<double> operator-(const Matrix<double>& A)
{
    const int m = A.getRows(), n = A.getColumns();
    Matrix<double> N(m, n);
    double* out = N.storage.data;
    // logical order into storage order; IEEE negation flips the sign bit only
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) *out++ = -A(i, j);
    return Matrix<double>(N, false);
}

template <>
MatrixSoft<double> Matrix<double>::appendToBottom(const Matrix<double>& b) const
{
    const int c = getColumns();
    if (c != b.getColumns()) throw xmsg(5, "Matrix appendToBottom");
    const int ra = getRows(), rb = b.getRows();
    Matrix<double> S(ra + rb, c);
    S(Range(0, ra - 1), Range()).copyValues(*this);
    S(Range(ra, ra + rb - 1), Range()).copyValues(b);
    return MatrixSoft<double>(S);
}

template <>
Matrix<double> Matrix<double>::scaleRowsBy(const Vector<double>& v) const
{
    if (getRows() != v.getSize()) throw xmsg(5, "Matrix scaleRowsBy");
    Matrix<double> D(*this);  // compact, untransposed
    const int m = D.rows, n = D.cols;
    const double* f = v.getData();
    for (int j = 0; j < n; ++j) {
        double* col = D.storage.data + static_cast<long>(j) * m;
        for (int i = 0; i < m; ++i) col[i] *= f[i * v.stride];
    }
    return Matrix<double>(D, false);
}

template <>
Matrix<double> Matrix<double>::scaleColumnsBy(const Vector<double>& v) const
{
    if (getColumns() != v.getSize()) throw xmsg(5, "Matrix scaleColumnsBy");
    Matrix<double> D(*this);
    const int m = D.rows, n = D.cols;
    for (int j = 0; j < n; ++j) {
        double* col = D.storage.data + static_cast<long>(j) * m;
        const double f = v[j];
        for (int i = 0; i < m; ++i) col[i] *= f;
    }
    return Matrix<double>(D, false);
}

} // namespace QoMathLA
