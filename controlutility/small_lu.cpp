// LU factorization with partial pivoting and its solve for small orders
// (small_lu.h): right-looking, one column of L scaled by a reciprocal.
#include "controlutility/small_lu.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace qo_small_lu {

int factor(int n, double* a, int lda, int* ipiv)
{
    int info = 0;
    for (int j = 0; j < n; ++j) {
        double* cj = a + static_cast<long>(j) * lda;
        int p = j;
        double best = std::fabs(cj[j]);
        for (int i = j + 1; i < n; ++i)
            if (std::fabs(cj[i]) > best) {
                best = std::fabs(cj[i]);
                p = i;
            }
        ipiv[j] = p + 1;
        if (cj[p] != 0.0) {
            if (p != j)
                for (int c = 0; c < n; ++c)
                    std::swap(a[j + static_cast<long>(c) * lda], a[p + static_cast<long>(c) * lda]);
            const double pivot = cj[j];
            if (std::fabs(pivot) >= DBL_MIN) {
                const double inv = 1.0 / pivot;
                for (int i = j + 1; i < n; ++i) cj[i] *= inv;
            } else {
                for (int i = j + 1; i < n; ++i) cj[i] /= pivot;  // 1/pivot would overflow
            }
        } else if (info == 0) {
            info = j + 1;
        }
        // The trailing block less column j's outer product with row j.
        for (int c = j + 1; c < n; ++c) {
            double* cc = a + static_cast<long>(c) * lda;
            const double t = cc[j];
            if (t == 0.0) continue;
            for (int i = j + 1; i < n; ++i) cc[i] -= cj[i] * t;
        }
    }
    return info;
}

void solve(int n, int nrhs, const double* a, int lda, const int* ipiv, double* b, int ldb)
{
    for (int c = 0; c < nrhs; ++c) {
        double* x = b + static_cast<long>(c) * ldb;
        for (int j = 0; j < n; ++j)
            if (ipiv[j] - 1 != j) std::swap(x[j], x[ipiv[j] - 1]);
        // L y = P b, unit diagonal: column k of L taken off the entries below.
        for (int k = 0; k < n; ++k) {
            const double* ck = a + static_cast<long>(k) * lda;
            const double yk = x[k];
            if (yk == 0.0) continue;
            for (int i = k + 1; i < n; ++i) x[i] -= ck[i] * yk;
        }
        // U x = y: column j of U taken off the entries above.
        for (int j = n - 1; j >= 0; --j) {
            const double* cj = a + static_cast<long>(j) * lda;
            const double xj = x[j] / cj[j];
            x[j] = xj;
            if (xj == 0.0) continue;
            for (int k = 0; k < j; ++k) x[k] -= cj[k] * xj;
        }
    }
}

} // namespace qo_small_lu
