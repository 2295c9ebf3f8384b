// Dense LDL' of one supernode's block without pivoting, with the signed
// pivot rule: panels of kPanelWidth columns are factorized column by
// column, and each panel updates the columns to its right by one DGEMM with
// the panel scaled by its pivots (by plain loops when that is small).
#include <algorithm>
#include <cmath>

#include "kernels/blas_lapack.h"
#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {
namespace ldlt {


int factorizePanel(int nsrow, int nscol, double* L, double* size, const signed char* sign,
                   const PivotRule& rule, double* work)
{
    const long long ld = nsrow;
    int replacedCount = 0;
    for (int k0 = 0; k0 < nscol; k0 += kPanelWidth) {
        const int k1 = std::min(nscol, k0 + kPanelWidth);
        for (int j = k0; j < k1; ++j) {
            double* cj = L + j * ld;
            double d = cj[j];
            bool replaced;
            if (!acceptPivot(d, size[j], sign[j], rule, replaced)) return -1 - j;
            replacedCount += replaced;

            cj[j] = d;
            const double inv = 1.0 / d;
            for (int i = j + 1; i < nsrow; ++i) cj[i] *= inv;
            const double ad = std::fabs(d);
            for (int i = j + 1; i < nscol; ++i) size[i] += cj[i] * cj[i] * ad;
            // The columns of the panel to the right of j.
            for (int c = j + 1; c < k1; ++c) {
                const double lcd = cj[c] * d;
                if (lcd == 0.0) continue;
                double* cc = L + c * ld;
                for (int i = c; i < nsrow; ++i) cc[i] -= cj[i] * lcd;
            }
        }
        if (k1 == nscol) break;
        // Columns k1.. of every row from k1 down: A22 -= L21 D1 L21'.
        const int kb = k1 - k0;
        const int rows = nsrow - k1, cols = nscol - k1;
        if (static_cast<long long>(kb) * rows * cols < kDenseUpdateFlops) {
            // The lower trapezoid only, by plain loops.
            for (int t = 0; t < kb; ++t) {
                const double* cl = L + (k0 + t) * ld + k1;
                const double dt = L[(k0 + t) * ld + k0 + t];
                for (int c = 0; c < cols; ++c) {
                    const double lcd = cl[c] * dt;
                    if (lcd == 0.0) continue;
                    double* cc = L + (k1 + c) * ld + k1;
                    for (int i = c; i < rows; ++i) cc[i] -= cl[i] * lcd;
                }
            }
            continue;
        }
        for (int t = 0; t < kb; ++t) {
            const double* cl = L + (k0 + t) * ld + k1;
            const double dt = L[(k0 + t) * ld + k0 + t];
            double* w = work + static_cast<long long>(t) * cols;
            for (int r = 0; r < cols; ++r) w[r] = cl[r] * dt;
        }
        const double minusOne = -1.0, one = 1.0;
        DGEMM("N", 1, "T", 1, &rows, &cols, &kb, &minusOne, L + k0 * ld + k1, &nsrow, work,
              &cols, &one, L + k1 * ld + k1, &nsrow);
    }
    return replacedCount;
}

} // namespace ldlt
} // namespace QoMathLA
