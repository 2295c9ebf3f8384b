// MA48CD: solution with the factors. With M = (diag(s) A)(Pf, Qf) in pivot
// order, A x = b is M y = c with c(k) = s(k) b(Pf(k)) and x(Qf(k)) = y(k);
// A' x = b is M' z = b(Qf) with x(Pf(k)) = s(k) z(k). M is block upper
// triangular: blocks are taken from the last (M) or the first (M').
#include "kernels/ma48.h"
#include "controlutility/ma48/ma48_layout.h"

namespace {

struct Factors {
    const double* a;
    const int* irn;
    const int* Lp;
    const int* Up;
    const int* Fp;     // entries outside the diagonal blocks, or null
    bool lByRows;      // L by rows with the diagonal last, else by columns first
};

// M y = c in place.
void solveBlocks(const Factors& f, int nb, const int* R, double* y)
{
    const double* a = f.a;
    const int* irn = f.irn;
    for (int b = nb - 1; b >= 0; --b) {
        const int k1 = R[b], k2 = R[b + 1];
        if (f.lByRows) {
            for (int i = k1; i < k2; ++i) {
                double t = y[i];
                for (int p = f.Lp[i]; p < f.Lp[i + 1] - 1; ++p) t -= a[p] * y[irn[p]];
                y[i] = t;
            }
        } else {
            for (int j = k1; j < k2; ++j) {
                const double yj = y[j];
                if (yj == 0.0) continue;
                for (int p = f.Lp[j] + 1; p < f.Lp[j + 1]; ++p) y[irn[p]] -= a[p] * yj;
            }
        }
        for (int j = k2 - 1; j >= k1; --j) {
            const int last = f.Up[j + 1] - 1;  // the diagonal
            const double yj = y[j] / a[last];
            y[j] = yj;
            if (yj == 0.0) continue;
            for (int p = f.Up[j]; p < last; ++p) y[irn[p]] -= a[p] * yj;
            if (f.Fp)
                for (int p = f.Fp[j]; p < f.Fp[j + 1]; ++p) y[irn[p]] -= a[p] * yj;
        }
    }
}

// M' z = r in place: U' then L' within each block; the entries outside the
// blocks reach back into earlier blocks, which are final by then.
void solveBlocksTransposed(const Factors& f, int nb, const int* R, double* z)
{
    const double* a = f.a;
    const int* irn = f.irn;
    for (int b = 0; b < nb; ++b) {
        const int k1 = R[b], k2 = R[b + 1];
        for (int j = k1; j < k2; ++j) {
            const int last = f.Up[j + 1] - 1;
            double t = z[j];
            for (int p = f.Up[j]; p < last; ++p) t -= a[p] * z[irn[p]];
            if (f.Fp)
                for (int p = f.Fp[j]; p < f.Fp[j + 1]; ++p) t -= a[p] * z[irn[p]];
            z[j] = t / a[last];
        }
        if (f.lByRows) {
            for (int i = k2 - 1; i >= k1; --i) {
                const double zi = z[i];
                if (zi == 0.0) continue;
                for (int p = f.Lp[i]; p < f.Lp[i + 1] - 1; ++p) z[irn[p]] -= a[p] * zi;
            }
        } else {
            for (int j = k2 - 1; j >= k1; --j) {
                double t = z[j];
                for (int p = f.Lp[j] + 1; p < f.Lp[j + 1]; ++p) t -= a[p] * z[irn[p]];
                z[j] = t;
            }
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
    const bool factorized = k.state() == kFactorized || k.state() == kFactorizedFromTrial;
    if (!factorized || k.order() != N) { info[0] = kErrState; return; }
    const int whole[2] = {0, N};
    const bool leftLooking = k.method() == kLeftLooking;
    const int nb = leftLooking ? k.nblocks() : 1;
    const int* R = leftLooking ? k.R() : whole;
    const Factors f{a, irn, k.Lp(), k.Up(), leftLooking && k.nzoff() > 0 ? k.Fp() : nullptr,
                    !leftLooking};
    const int* P = k.Pf();
    const int* Q = k.Qf();
    const double* s = a + factorBase(k);  // row scale factors, pivot order
    double* y = w;
    if (!*trans) {
        for (int i = 0; i < N; ++i) y[i] = s[i] * rhs[P[i]];
        solveBlocks(f, nb, R, y);
        for (int i = 0; i < N; ++i) x[Q[i]] = y[i];
    } else {
        for (int i = 0; i < N; ++i) y[i] = rhs[Q[i]];
        solveBlocksTransposed(f, nb, R, y);
        for (int i = 0; i < N; ++i) x[P[i]] = s[i] * y[i];
    }
}
