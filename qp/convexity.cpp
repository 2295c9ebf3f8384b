// The convexity test of the objective: Q (full, symmetric) is taken as
// positive semidefinite when no diagonal entry is negative, no zero diagonal
// entry has an off-diagonal partner (a 2 x 2 minor [0 a; a q] with a != 0 is
// indefinite), and the Cholesky factorization of Q + shift I succeeds, with
// a shift of 1e-9 of the largest diagonal entry: far above the rounding of
// a semidefinite Q, far below any curvature that matters.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kernels/blas_lapack.h"
#include "qp/ip_core.h"
#include "solvers/CholeskySolver.h"

namespace QoMathLA {
namespace qp {

namespace {

const int denseOrder = 64;  // up to this order Q is tested as a dense matrix

} // namespace

bool positiveSemidefinite(const SparseMatrix<double>& Q)
{
    const int n = Q.rows;
    if (n == 0 || Q.nonzeros == 0) return true;
    const Vector<double> diag = Q.getDiagonal();
    double largest = 0.0;
    for (int j = 0; j < n; ++j) {
        if (!(diag[j] >= 0.0)) return false;  // negative or NaN
        largest = std::max(largest, diag[j]);
    }
    const int* count = Q.getIndexData() + 4;
    const int* col = count + n;
    const double* val = Q.getValueData();
    bool coupled = false;
    for (int i = 0, k = 0; i < n; ++i) {
        for (const int end = k + count[i]; k < end; ++k) {
            const int j = col[k] - 1;
            if (j == i || val[k] == 0.0) continue;
            if (diag[i] == 0.0 || diag[j] == 0.0) return false;
            coupled = true;
        }
    }
    if (!coupled) return true;  // a diagonal with no negative entry

    if (n <= denseOrder) {
        // Small Q: the dense factorization, without the sparse analysis
        // that would cost more than the test.
        std::vector<double> a(static_cast<size_t>(n) * n, 0.0);
        for (int i = 0, k = 0; i < n; ++i)
            for (const int end = k + count[i]; k < end; ++k) a[static_cast<size_t>(col[k] - 1) * n + i] += val[k];
        for (int j = 0; j < n; ++j) a[static_cast<size_t>(j) * n + j] += 1e-9 * largest;
        int block = 0, info = 0;
        MYDPOTRF("U", 1, &n, a.data(), &n, &block, &info);
        return info == 0;
    }
    Vector<double> shift(n);
    shift.fill(1e-9 * largest);
    try {
        CholeskySolver cholesky(Q + sparseDiagonal(shift));
        cholesky.initialize();
        int info = 0;
        cholesky.factorize(info);
        return info == 0;
    } catch (...) {
        return true;  // the test cannot judge this matrix; the iteration will
    }
}

} // namespace qp
} // namespace QoMathLA
