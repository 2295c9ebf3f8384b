// The solves with the supernodal LDL' factor, in place, in factor order:
// each supernode's unit diagonal block and its rows below, and the pivots on
// the blocks' diagonals. A supernode big enough to pay for a BLAS call goes
// through DTRSV and DGEMV (its rows below through a gathered work vector);
// the many small ones of a sparse factor go through plain loops.
#include "kernels/blas_lapack.h"
#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {
namespace ldlt {

namespace {

bool denseSolve(int nscol, int nsrow)
{
    return nscol >= kDenseSolveColumns && static_cast<long long>(nscol) * nsrow >= kDenseSolveEntries;
}

} // namespace

void solveUnitLower(const cholesky::Supernodal& f, const double* L, double* x, double* work)
{
    const int inc = 1;
    const double one = 1.0, zero = 0.0;
    for (int s = 0; s < f.nsuper; ++s) {
        const int k1 = f.superStart[s];
        const int nscol = f.superStart[s + 1] - k1;
        const int nsrow = f.rowStart[s + 1] - f.rowStart[s];
        const int nb = nsrow - nscol;
        const int* below = f.rows + f.rowStart[s] + nscol;
        const double* Ls = L + f.valueStart[s];
        if (!denseSolve(nscol, nsrow)) {
            double* xs = x + k1;
            for (int j = 0; j < nscol; ++j) {
                const double* col = Ls + static_cast<long long>(j) * nsrow;
                const double xj = xs[j];
                if (xj == 0.0) continue;
                for (int i = j + 1; i < nscol; ++i) xs[i] -= col[i] * xj;
                const double* lb = col + nscol;
                for (int i = 0; i < nb; ++i) x[below[i]] -= lb[i] * xj;
            }
            continue;
        }
        DTRSV("L", 1, "N", 1, "U", 1, &nscol, Ls, &nsrow, x + k1, &inc);
        if (nb == 0) continue;
        DGEMV("N", 1, &nb, &nscol, &one, Ls + nscol, &nsrow, x + k1, &inc, &zero, work, &inc);
        for (int i = 0; i < nb; ++i) x[below[i]] -= work[i];
    }
}

void solveDiagonal(const cholesky::Supernodal& f, const double* L, double* x)
{
    for (int s = 0; s < f.nsuper; ++s) {
        const int k1 = f.superStart[s];
        const int nscol = f.superStart[s + 1] - k1;
        const long long nsrow = f.rowStart[s + 1] - f.rowStart[s];
        const double* Ls = L + f.valueStart[s];
        for (int j = 0; j < nscol; ++j) x[k1 + j] /= Ls[j * nsrow + j];
    }
}

void solveUnitLowerTransposed(const cholesky::Supernodal& f, const double* L, double* x,
                              double* work)
{
    const int inc = 1;
    const double one = 1.0, minusOne = -1.0;
    for (int s = f.nsuper - 1; s >= 0; --s) {
        const int k1 = f.superStart[s];
        const int nscol = f.superStart[s + 1] - k1;
        const int nsrow = f.rowStart[s + 1] - f.rowStart[s];
        const int nb = nsrow - nscol;
        const int* below = f.rows + f.rowStart[s] + nscol;
        const double* Ls = L + f.valueStart[s];
        if (!denseSolve(nscol, nsrow)) {
            double* xs = x + k1;
            // The rows below gathered once for all of the supernode's columns.
            const double* xb = work;
            if (nscol == 1) {
                xb = nullptr;
            } else {
                for (int i = 0; i < nb; ++i) work[i] = x[below[i]];
            }
            for (int j = nscol - 1; j >= 0; --j) {
                const double* col = Ls + static_cast<long long>(j) * nsrow;
                double xj = xs[j];
                for (int i = j + 1; i < nscol; ++i) xj -= col[i] * xs[i];
                const double* lb = col + nscol;
                if (xb) {
                    for (int i = 0; i < nb; ++i) xj -= lb[i] * xb[i];
                } else {
                    for (int i = 0; i < nb; ++i) xj -= lb[i] * x[below[i]];
                }
                xs[j] = xj;
            }
            continue;
        }
        if (nb > 0) {
            for (int i = 0; i < nb; ++i) work[i] = x[below[i]];
            DGEMV("T", 1, &nb, &nscol, &minusOne, Ls + nscol, &nsrow, work, &inc, &one, x + k1,
                  &inc);
        }
        DTRSV("L", 1, "T", 1, "U", 1, &nscol, Ls, &nsrow, x + k1, &inc);
    }
}

} // namespace ldlt
} // namespace QoMathLA
