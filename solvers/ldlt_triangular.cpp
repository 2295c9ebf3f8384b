// The solves with the supernodal LDL' factor, in place, in factor order:
// each supernode's unit diagonal block by DTRSV, its rows below by DGEMV
// through a gathered work vector, and the pivots on the blocks' diagonals.
#include "kernels/blas_lapack.h"
#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {
namespace ldlt {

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
        if (nscol == 1) {
            const double xk = x[k1];
            for (int i = 0; i < nb; ++i) x[below[i]] -= Ls[1 + i] * xk;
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
        if (nscol == 1) {
            double xk = x[k1];
            for (int i = 0; i < nb; ++i) xk -= Ls[1 + i] * x[below[i]];
            x[k1] = xk;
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
