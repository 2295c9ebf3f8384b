// The solve with the supernodal LDL' factor, in place, in factor order: a
// forward sweep through L that divides each unknown by its pivot as soon as
// it is final, then a backward sweep through L'. A supernode big enough to
// pay for a BLAS call goes through DTRSV and DGEMV (its rows below through a
// gathered work vector); the many small ones of a sparse factor go through
// plain loops: a single column scatters straight into x, a few columns
// share one gather and scatter of their rows below, and the backward dot
// products keep four partial sums, so that their additions overlap.
#include "kernels/blas_lapack.h"
#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {
namespace ldlt {

namespace {

bool denseSolve(int nscol, int nsrow)
{
    return nscol >= kDenseSolveColumns && static_cast<long long>(nscol) * nsrow >= kDenseSolveEntries;
}

// sum_i l[i] x[i] and sum_i l[i] x[index[i]], four partial sums.
inline double dot(const double* l, const double* x, int n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += l[i] * x[i];
        s1 += l[i + 1] * x[i + 1];
        s2 += l[i + 2] * x[i + 2];
        s3 += l[i + 3] * x[i + 3];
    }
    for (; i < n; ++i) s0 += l[i] * x[i];
    return (s0 + s2) + (s1 + s3);
}

inline double dotGathered(const double* l, const int* index, const double* x, int n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += l[i] * x[index[i]];
        s1 += l[i + 1] * x[index[i + 1]];
        s2 += l[i + 2] * x[index[i + 2]];
        s3 += l[i + 3] * x[index[i + 3]];
    }
    for (; i < n; ++i) s0 += l[i] * x[index[i]];
    return (s0 + s2) + (s1 + s3);
}

} // namespace

void solveUnitLowerDiagonal(const cholesky::Supernodal& f, const double* L, double* x,
                            double* work)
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
        double* xs = x + k1;
        if (nscol == 1) {
            const double x0 = xs[0];
            if (x0 != 0.0)
                for (int i = 0; i < nb; ++i) x[below[i]] -= Ls[1 + i] * x0;
            xs[0] = x0 / Ls[0];
            continue;
        }
        if (!denseSolve(nscol, nsrow)) {
            // The rows below gathered once, updated by every column, then
            // scattered back.
            for (int i = 0; i < nb; ++i) work[i] = x[below[i]];
            for (int j = 0; j < nscol; ++j) {
                const double* col = Ls + static_cast<long long>(j) * nsrow;
                const double xj = xs[j];
                if (xj != 0.0) {
                    for (int i = j + 1; i < nscol; ++i) xs[i] -= col[i] * xj;
                    const double* lb = col + nscol;
                    for (int i = 0; i < nb; ++i) work[i] -= lb[i] * xj;
                }
            }
            for (int i = 0; i < nb; ++i) x[below[i]] = work[i];
        } else {
            DTRSV("L", 1, "N", 1, "U", 1, &nscol, Ls, &nsrow, xs, &inc);
            if (nb > 0) {
                DGEMV("N", 1, &nb, &nscol, &one, Ls + nscol, &nsrow, xs, &inc, &zero, work, &inc);
                for (int i = 0; i < nb; ++i) x[below[i]] -= work[i];
            }
        }
        for (int j = 0; j < nscol; ++j) xs[j] /= Ls[static_cast<long long>(j) * nsrow + j];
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
        double* xs = x + k1;
        if (nscol == 1) {
            xs[0] -= dotGathered(Ls + 1, below, x, nb);
            continue;
        }
        if (!denseSolve(nscol, nsrow)) {
            // The rows below gathered once for all of the supernode's columns.
            for (int i = 0; i < nb; ++i) work[i] = x[below[i]];
            for (int j = nscol - 1; j >= 0; --j) {
                const double* col = Ls + static_cast<long long>(j) * nsrow;
                double xj = xs[j];
                for (int i = j + 1; i < nscol; ++i) xj -= col[i] * xs[i];
                xs[j] = xj - dot(col + nscol, work, nb);
            }
            continue;
        }
        if (nb > 0) {
            for (int i = 0; i < nb; ++i) work[i] = x[below[i]];
            DGEMV("T", 1, &nb, &nscol, &minusOne, Ls + nscol, &nsrow, work, &inc, &one, xs, &inc);
        }
        DTRSV("L", 1, "T", 1, "U", 1, &nscol, Ls, &nsrow, xs, &inc);
    }
}

} // namespace ldlt
} // namespace QoMathLA
