// The solve with the supernodal LDL' factor, in place, in factor order: a
// forward sweep through L that divides each unknown by its pivot as soon as
// it is final, then a backward sweep through L'. A supernode big enough to
// pay for a BLAS call goes through DTRSV and DGEMV on its block (its rows
// below through a gathered work vector); every other column is walked as
// a sparse column of its exact pattern (Columns), without the explicit
// zeros of its block, the long backward dot products with four partial
// sums so that their additions overlap.
#include "kernels/blas_lapack.h"
#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {
namespace ldlt {

namespace {

// sum_i l[i] x[index[i]].
inline double dotGathered(const double* l, const int* index, const double* x, int n)
{
    if (n < 8) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += l[i] * x[index[i]];
        return s;
    }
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

namespace {

// The dense supernode s through the BLAS: x <- D^-1 L^-1 x on its columns,
// its rows below updated.
void forwardBlock(const cholesky::Supernodal& f, const double* L, int s, double* x, double* work)
{
    const int inc = 1;
    const double one = 1.0, zero = 0.0;
    const int k1 = f.superStart[s];
    const int nscol = f.superStart[s + 1] - k1;
    const int nsrow = f.rowStart[s + 1] - f.rowStart[s];
    const int nb = nsrow - nscol;
    const int* below = f.rows + f.rowStart[s] + nscol;
    const double* Ls = L + f.valueStart[s];
    double* xs = x + k1;
    DTRSV("L", 1, "N", 1, "U", 1, &nscol, Ls, &nsrow, xs, &inc);
    if (nb > 0) {
        DGEMV("N", 1, &nb, &nscol, &one, Ls + nscol, &nsrow, xs, &inc, &zero, work, &inc);
        for (int i = 0; i < nb; ++i) x[below[i]] -= work[i];
    }
    for (int j = 0; j < nscol; ++j) xs[j] /= Ls[static_cast<long long>(j) * nsrow + j];
}

// x <- L^-T x on the dense supernode s's columns, from its rows below.
void backwardBlock(const cholesky::Supernodal& f, const double* L, int s, double* x, double* work)
{
    const int inc = 1;
    const double one = 1.0, minusOne = -1.0;
    const int k1 = f.superStart[s];
    const int nscol = f.superStart[s + 1] - k1;
    const int nsrow = f.rowStart[s + 1] - f.rowStart[s];
    const int nb = nsrow - nscol;
    const int* below = f.rows + f.rowStart[s] + nscol;
    const double* Ls = L + f.valueStart[s];
    double* xs = x + k1;
    if (nb > 0) {
        for (int i = 0; i < nb; ++i) work[i] = x[below[i]];
        DGEMV("T", 1, &nb, &nscol, &minusOne, Ls + nscol, &nsrow, work, &inc, &one, xs, &inc);
    }
    DTRSV("L", 1, "T", 1, "U", 1, &nscol, Ls, &nsrow, xs, &inc);
}

} // namespace

void solveUnitLowerDiagonal(const cholesky::Supernodal& f, const double* L,
                            const Columns& columns, double* x, double* work)
{
    const int* start = columns.start.data();
    const int* row = columns.row.data();
    const double* value = columns.value.data();
    // Sparse columns k .. end - 1, then the next dense supernode.
    int k = 0;
    for (size_t t = 0; t <= columns.dense.size(); ++t) {
        const int end = t < columns.dense.size() ? f.superStart[columns.dense[t]] : f.n;
        for (; k < end; ++k) {
            const int p0 = start[k], p1 = start[k + 1];
            const double xk = x[k];
            if (xk != 0.0)
                for (int p = p0 + 1; p < p1; ++p) x[row[p]] -= value[p] * xk;
            x[k] = xk * value[p0];
        }
        if (t == columns.dense.size()) break;
        forwardBlock(f, L, columns.dense[t], x, work);
        k = f.superStart[columns.dense[t] + 1];
    }
}

void solveUnitLowerTransposed(const cholesky::Supernodal& f, const double* L,
                              const Columns& columns, double* x, double* work,
                              const int* perm, double* out)
{
    const int* start = columns.start.data();
    const int* row = columns.row.data();
    const double* value = columns.value.data();
    // Sparse columns k down to end, then the dense supernode before them.
    int k = f.n - 1;
    for (size_t t = columns.dense.size(); ; --t) {
        const int end = t > 0 ? f.superStart[columns.dense[t - 1] + 1] : 0;
        for (; k >= end; --k) {
            const int p0 = start[k] + 1;
            const double xk = x[k] - dotGathered(value + p0, row + p0, x, start[k + 1] - p0);
            x[k] = xk;
            if (out) out[perm[k]] = xk;
        }
        if (t == 0) break;
        const int s = columns.dense[t - 1];
        backwardBlock(f, L, s, x, work);
        k = f.superStart[s] - 1;
        if (out)
            for (int j = f.superStart[s]; j < f.superStart[s + 1]; ++j) out[perm[j]] = x[j];
    }
}

} // namespace ldlt
} // namespace QoMathLA
