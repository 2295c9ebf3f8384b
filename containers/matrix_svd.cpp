// Singular-value decomposition in place, A = U diag(s) V', through DGESVD:
// U overwrites A's first min(m, n) columns, V (not its transpose) is
// returned on request.
#include "containers/Matrix.h"
#include "kernels/blas_lapack.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace QoMathLA {

namespace {

// Work arrays up to this size live on the stack: the small sub-matrices of
// the gain analysis then cost no allocation beyond s (and V).
constexpr int kStackWork = 512;

void transposeSquareInPlace(Matrix<double>& V)
{
    const int n = V.rows;
    double* v = V.storage.data;
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < j; ++i) std::swap(v[j * n + i], v[i * n + j]);
}

} // namespace

template <>
Matrix<double>& Matrix<double>::SVD(Vector<double>& s, Matrix<double>& V, int /*maxIterations*/,
                                    bool wantVectors)
{
    const int m = getRows(), n = getColumns();
    s = VectorSoft<double>(Vector<double>(n));
    if (wantVectors) V = MatrixSoft<double>(Matrix<double>(n, n));
    const int mn = std::min(m, n), mx = std::max(m, n);
    const int lwork = 4 * std::max({1, 5 * mn - 4, 3 * mn + mx});
    if (transposed) throw xmsg(9, "Matrix: get data for Fortran call");

    if (mn < 1) {
        // nothing for the kernel: every singular value is 0 and the identity
        // serves as right singular vectors
        s.fill(0.0);
        if (wantVectors) {
            V.fill(0.0);
            for (int i = 0; i < n; ++i) V(i, i) = 1.0;
        }
        return *this;
    }

    // The kernel reports a NaN as a failure to converge, but loops without
    // end on an infinite entry; both are refused before it runs.
    const int lda = rows;
    const double* a = getFortranData(true);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i)
            if (!std::isfinite(a[static_cast<long>(j) * lda + i])) throw xmsg(11, "Matrix SVD");

    double stackWork[kStackWork];
    std::unique_ptr<double[]> heapWork;
    double* work = stackWork;
    if (lwork > kStackWork) {
        heapWork.reset(new double[lwork]);
        work = heapWork.get();
    }
    const int ldu = 1;
    const int ldvt = wantVectors ? n : 1;
    double noU = 0.0, noVt = 0.0;  // not referenced by the kernel
    double* vt = wantVectors ? V.getFortranData(true) : &noVt;
    int info = 0;
    DGESVD("O", 1, wantVectors ? "A" : "N", 1, &m, &n, getFortranData(true), &lda, s.getData(),
           &noU, &ldu, vt, &ldvt, work, &lwork, &info);
    // the kernel leaves V' in V; V is the fresh compact n x n block made
    // above, so the transpose is taken in place
    if (wantVectors) transposeSquareInPlace(V);
    if (info != 0) throw xmsg(11, "Matrix SVD");

    for (int i = m; i < n; ++i) {
        s[i] = 0.0;
        for (int r = 0; r < m; ++r) (*this)(r, i) = 0.0;
    }
    return *this;
}

template <>
Matrix<double> Matrix<double>::computeSVD(Vector<double>& s, Matrix<double>& V, int maxIterations,
                                          bool wantVectors) const
{
    Matrix<double> U(*this);  // deep copy; this matrix is left alone
    U.SVD(s, V, maxIterations, wantVectors);
    return Matrix<double>(U, false);
}

} // namespace QoMathLA
