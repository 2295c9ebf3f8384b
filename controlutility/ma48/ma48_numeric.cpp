// Numeric factorization with the analysed preorder, by the left-looking
// (KLU) or the multifrontal (UMFPACK) method. The library extracts its
// factors straight into the caller's A, IRN and KEEP (layout in
// ma48_layout.h); its own objects live only for the duration of the call.
#include <cmath>

#include "controlutility/kernel_lock.h"

#include <klu.h>
#include <umfpack.h>

#include "controlutility/ma48/ma48_layout.h"

namespace qo_ma48 {

namespace {

bool badPivot(double d, double tol) { return !(std::fabs(d) > tol) || !std::isfinite(d); }

// The pivots: each U column ends with its diagonal, and the unscaled pivot
// unscaled(k, U(k, k)) is finite and above the tolerance.
template <class Unscale>
int checkPivots(int n, const double* a, const int* irn, const int* Up, double tol,
                Unscale unscaled)
{
    for (int k = 0; k < n; ++k) {
        const int last = Up[k + 1] - 1;
        if (last < Up[k] || irn[last] != k) return kErrSingular;  // no diagonal stored
        if (badPivot(unscaled(k, a[last]), tol)) return kErrSingular;
    }
    return kOk;
}

int leftLooking(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
                const Keep& keep, int la, double* a, int* irn, double* w, int* iw,
                long long& need, double& flops, const Storing& st)
{
    const int nb = keep.nblocks();
    double* lnzBlock = w;
    klu_symbolic sym{};
    sym.Lnz = lnzBlock;
    sym.n = n;
    sym.nz = keep.nz();
    sym.P = keep.Pa();
    sym.Q = keep.Qa();
    sym.R = keep.R();
    sym.nzoff = keep.nzoff();
    sym.nblocks = nb;
    sym.ordering = 0;
    sym.do_btf = 1;
    sym.structural_rank = n;
    for (int b = 0; b < nb; ++b) {
        lnzBlock[b] = keep.Lnz()[b];
        sym.lnz += lnzBlock[b];
        sym.maxblock = std::max(sym.maxblock, sym.R[b + 1] - sym.R[b]);
    }
    sym.unz = sym.lnz;

    klu_common common;
    klu_defaults(&common);
    common.tol = c.u;
    common.scale = 2;  // rows scaled by their largest entry
    // Only a factorization that halts at a zero pivot reports it; the trial
    // of the analysis then runs again to the end, for the storage counts.
    common.halt_if_singular = 1;
    klu_numeric* num = klu_factor(const_cast<int*>(Ap), const_cast<int*>(Ai),
                                  const_cast<double*>(ax), &sym, &common);
    const bool singular = common.status == KLU_SINGULAR;
    if (!num && singular && !st.haltIfSingular) {
        common.halt_if_singular = 0;
        num = klu_factor(const_cast<int*>(Ap), const_cast<int*>(Ai), const_cast<double*>(ax),
                         &sym, &common);
    }
    if (!num) return common.status == KLU_OUT_OF_MEMORY ? kErrLibrary : kErrSingular;
    const int lnz = num->lnz, unz = num->unz, nzoff = num->nzoff;
    need = static_cast<long long>(n) + lnz + unz + nzoff;
    if (st.trial && klu_flops(&sym, num, &common)) flops = common.flops;
    if (!st.store || need > la - static_cast<long long>(st.base) ||
        (st.trial && (singular || !trialWorthStoring(kLeftLooking, n, need, flops)))) {
        klu_free_numeric(&num, &common);
        if (st.store && !st.trial) return kErrStorage;
        return singular ? kWarnSingularTrial : kOk;
    }
    int* Lp = keep.Lp();
    int* Up = keep.Up();
    int* Fp = nzoff > 0 ? keep.Fp() : iw + 3 * n;  // kept only when used
    const int b0 = st.base, l0 = b0 + n, u0 = l0 + lnz, f0 = u0 + unz;
    double* s = a + b0;
    if (st.trial) {
        prefault(a + b0, need);
        prefault(irn + b0, need);
    }
    const int ok = klu_extract(num, &sym, Lp, irn + l0, a + l0, Up, irn + u0, a + u0, Fp,
                               irn + f0, a + f0, keep.Pf(), iw, s, iw + n, &common);
    klu_free_numeric(&num, &common);
    if (!ok) return kErrLibrary;
    for (int k = 0; k <= n; ++k) {
        Lp[k] += l0;
        Up[k] += u0;
        Fp[k] += f0;
    }
    keep.nzoff() = nzoff;
    for (int k = 0; k < n; ++k)
        if (irn[Lp[k]] != k) return kErrLibrary;  // unit diagonal first
    // Pivot row k was divided by s[k] (pivot order), which becomes the
    // multiplier the solves take.
    const int flag = checkPivots(n, a, irn, Up, c.pivotTol,
                                 [s](int k, double u) { return u * s[k]; });
    for (int k = 0; k < n; ++k) s[k] = 1.0 / s[k];
    if (flag == kOk && st.stored) *st.stored = true;
    return flag;
}

int multifrontal(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
                 const Keep& keep, int la, double* a, int* irn, double* w, long long& need,
                 double& flops, const Storing& st)
{
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    umfpack_di_defaults(control);
    control[UMFPACK_PIVOT_TOLERANCE] = c.u;
    control[UMFPACK_SYM_PIVOT_TOLERANCE] = c.u;
    control[UMFPACK_SCALE] = UMFPACK_SCALE_MAX;
    control[UMFPACK_STRATEGY] = keep.method() == kFrontalSym ? UMFPACK_STRATEGY_SYMMETRIC
                                                             : UMFPACK_STRATEGY_UNSYMMETRIC;
    void* symbolic = st.symbolic;
    void* numeric = nullptr;
    int status = symbolic ? UMFPACK_OK
                          : umfpack_di_qsymbolic(n, n, Ap, Ai, ax, keep.Qa(), &symbolic,
                                                 control, info);
    if (status == UMFPACK_OK) {
        // the numeric phase runs its dense kernels on the system BLAS, whose
        // calls from concurrent threads take turns
        const qo_kernel::SystemBlasLock lock;
        status = umfpack_di_numeric(Ap, Ai, ax, symbolic, &numeric, control, info);
    }
    if (!st.symbolic) umfpack_di_free_symbolic(&symbolic);
    if (status < 0) {
        umfpack_di_free_numeric(&numeric);
        return status == UMFPACK_ERROR_out_of_memory ? kErrLibrary : kErrSingular;
    }
    const bool singular = status == UMFPACK_WARNING_singular_matrix;
    // A factorization from the library's own analysis keeps the column
    // order it ended with: analysed again, that order keeps its fill and
    // flops, while the analysis' preorder (before the fronts were refined
    // and columns pivoted) can cost half as many flops again.
    if (st.symbolic &&
        umfpack_di_get_numeric(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               keep.Qa(), nullptr, nullptr, nullptr, numeric) != UMFPACK_OK) {
        umfpack_di_free_numeric(&numeric);
        return kErrLibrary;
    }
    int lnz, unz, nr, nc, nzud;
    umfpack_di_get_lunz(&lnz, &unz, &nr, &nc, &nzud, numeric);
    need = static_cast<long long>(n) + lnz + unz;
    flops = info[UMFPACK_FLOPS];
    if (!st.store || need > la - static_cast<long long>(st.base) || singular ||
        (st.trial && !trialWorthStoring(keep.method(), n, need, flops))) {
        umfpack_di_free_numeric(&numeric);
        if (singular && st.haltIfSingular) return kErrSingular;
        if (st.store && !st.trial && !singular) return kErrStorage;
        return singular ? kWarnSingularTrial : kOk;
    }
    int* Lp = keep.Lp();
    int* Up = keep.Up();
    const int b0 = st.base, l0 = b0 + n, u0 = l0 + lnz;
    if (st.trial) {
        prefault(a + b0, need);
        prefault(irn + b0, need);
    }
    int doRecip = 0;
    status = umfpack_di_get_numeric(Lp, irn + l0, a + l0, Up, irn + u0, a + u0, keep.Pf(),
                                    keep.Qf(), nullptr, &doRecip, w, numeric);
    umfpack_di_free_numeric(&numeric);
    if (status != UMFPACK_OK) return kErrLibrary;
    const int* P = keep.Pf();
    for (int k = 0; k < n; ++k) a[b0 + k] = doRecip ? w[P[k]] : 1.0 / w[P[k]];
    for (int k = 0; k <= n; ++k) {
        Lp[k] += l0;
        Up[k] += u0;
    }
    for (int i = 0; i < n; ++i)
        if (Lp[i + 1] <= Lp[i] || irn[Lp[i + 1] - 1] != i) return kErrLibrary;  // unit diagonal last
    // Pivot row k was multiplied by a[b0 + k].
    const double* scale = a + b0;
    const int flag = checkPivots(n, a, irn, Up, c.pivotTol,
                                 [scale](int k, double u) { return u / scale[k]; });
    if (flag == kOk && st.stored) *st.stored = true;
    return flag;
}

} // namespace

int factorNumeric(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
                  const Keep& keep, int la, double* a, int* irn, double* w, int* iw,
                  long long& need, double& flops, const Storing& st)
{
    need = 0;
    flops = 0.0;
    if (st.stored) *st.stored = false;
    const int flag =
        keep.method() == kLeftLooking
            ? leftLooking(n, Ap, Ai, ax, c, keep, la, a, irn, w, iw, need, flops, st)
            : multifrontal(n, Ap, Ai, ax, c, keep, la, a, irn, w, need, flops, st);
    // A trial whose stored pivots fail the tolerance only warns, like one
    // that met a zero pivot.
    return st.trial && flag == kErrSingular ? kWarnSingularTrial : flag;
}

} // namespace qo_ma48
