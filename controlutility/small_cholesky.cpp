// Cholesky factorization and solve for small orders (small_cholesky.h).
// Both run as outer products, so that the only chain of dependent
// operations is the one through the pivots, and divide once per pivot.
#include "controlutility/small_cholesky.h"

#include <cmath>

namespace qo_small_cholesky {

int factorUpper(int n, double* a, int lda)
{
    double row[kMaxOrder];  // row j of U, contiguous
    for (int j = 0; j < n; ++j) {
        double* cj = a + static_cast<long>(j) * lda;
        const double d = cj[j];
        if (!(d > 0.0)) return j + 1;  // a(j, j) holds the pivot that failed
        const double r = std::sqrt(d);
        const double inv = 1.0 / r;
        cj[j] = r;
        for (int c = j + 1; c < n; ++c) {
            double& u = a[j + static_cast<long>(c) * lda];
            u *= inv;
            row[c] = u;
        }
        // The trailing upper triangle less row j's outer product.
        for (int c = j + 1; c < n; ++c) {
            double* cc = a + static_cast<long>(c) * lda;
            const double t = row[c];
            for (int i = j + 1; i <= c; ++i) cc[i] -= row[i] * t;
        }
    }
    return 0;
}

void solveUpper(int n, int nrhs, const double* a, int lda, double* b, int ldb)
{
    double inv[kMaxOrder];
    for (int j = 0; j < n; ++j) inv[j] = 1.0 / a[j + static_cast<long>(j) * lda];
    for (int c = 0; c < nrhs; ++c) {
        double* x = b + static_cast<long>(c) * ldb;
        // U' y = b: y(k), then row k of U taken off the entries below.
        for (int k = 0; k < n; ++k) {
            const double yk = x[k] * inv[k];
            x[k] = yk;
            for (int i = k + 1; i < n; ++i) x[i] -= a[k + static_cast<long>(i) * lda] * yk;
        }
        // U x = y: x(j), then column j of U taken off the entries above.
        for (int j = n - 1; j >= 0; --j) {
            const double* cj = a + static_cast<long>(j) * lda;
            const double xj = x[j] * inv[j];
            x[j] = xj;
            for (int k = 0; k < j; ++k) x[k] -= cj[k] * xj;
        }
    }
}

} // namespace qo_small_cholesky
