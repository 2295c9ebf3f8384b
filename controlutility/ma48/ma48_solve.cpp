// MA48CD: solution with the factors. With M = (diag(s) A)(Pf, Qf) block
// upper triangular, A x = b is M y = c with c(k) = s(Pf(k)) b(Pf(k)) and
// x(Qf(k)) = y(k); A' x = b is M' z = b(Qf) with x(Pf(k)) = s(Pf(k)) z(k).
// Blocks are taken from the last (A) or from the first (A').
#include "kernels/ma48.h"
#include "controlutility/ma48/ma48_layout.h"

namespace {

// M y = c in place, blocks from the last: within a block, L then U by
// columns; the U columns also carry the entries of earlier block rows.
void solveBlocks(int nb, const int* R, const int* Lp, const int* Up, const double* a,
                 const int* irn, double* y)
{
    for (int b = nb - 1; b >= 0; --b) {
        const int k1 = R[b], k2 = R[b + 1];
        for (int j = k1; j < k2; ++j) {
            const double yj = y[j];
            if (yj == 0.0) continue;
            for (int p = Lp[j]; p < Lp[j + 1]; ++p) y[irn[p]] -= a[p] * yj;
        }
        for (int j = k2 - 1; j >= k1; --j) {
            const int last = Up[j + 1] - 1;  // the diagonal
            const double yj = y[j] / a[last];
            y[j] = yj;
            if (yj == 0.0) continue;
            for (int p = Up[j]; p < last; ++p) y[irn[p]] -= a[p] * yj;
        }
    }
}

// M' z = r in place, blocks from the first: U' by columns as dot products
// (earlier blocks are final by then), then L' within the block.
void solveBlocksTransposed(int nb, const int* R, const int* Lp, const int* Up,
                           const double* a, const int* irn, double* z)
{
    for (int b = 0; b < nb; ++b) {
        const int k1 = R[b], k2 = R[b + 1];
        for (int j = k1; j < k2; ++j) {
            const int last = Up[j + 1] - 1;
            double t = z[j];
            for (int p = Up[j]; p < last; ++p) t -= a[p] * z[irn[p]];
            z[j] = t / a[last];
        }
        for (int j = k2 - 1; j >= k1; --j) {
            double t = z[j];
            for (int p = Lp[j]; p < Lp[j + 1]; ++p) t -= a[p] * z[irn[p]];
            z[j] = t;
        }
    }
}

} // namespace

extern "C" void MA48CD(const int* m, const int* n, const int* trans, const int* /*job*/,
                       const int* /*la*/, const double* a, const int* irn, const int* keep,
                       const double* /*cntl*/, const int* /*icntl*/, const double* rhs,
                       double* x, double* error, double* w, int* /*iw*/, int* info)
{
    using namespace qo_ma48;
    for (int i = 0; i < 12; ++i) info[i] = 0;
    for (int i = 0; i < 3; ++i) error[i] = 0.0;
    if (*m < 1 || *n < 1 || *m != *n) { info[0] = kErrOrder; return; }
    const int N = *n;
    const Keep k{const_cast<int*>(keep), N};
    if (k.state() != kFactorized || k.order() != N) { info[0] = kErrState; return; }
    const int whole[2] = {0, N};
    const bool blocks = k.method() == kLeftLooking;
    const int nb = blocks ? k.nblocks() : 1;
    const int* R = blocks ? k.R() : whole;
    const int* P = k.Pf();
    const int* Q = k.Qf();
    const double* s = a;  // row scale factors
    double* y = w;
    if (!*trans) {
        for (int i = 0; i < N; ++i) y[i] = s[P[i]] * rhs[P[i]];
        solveBlocks(nb, R, k.Lp(), k.Up(), a, irn, y);
        for (int i = 0; i < N; ++i) x[Q[i]] = y[i];
    } else {
        for (int i = 0; i < N; ++i) y[i] = rhs[Q[i]];
        solveBlocksTransposed(nb, R, k.Lp(), k.Up(), a, irn, y);
        for (int i = 0; i < N; ++i) x[P[i]] = s[P[i]] * y[i];
    }
}
