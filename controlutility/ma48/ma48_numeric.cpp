// Numeric factorization with the analysed preorder, by the left-looking
// (KLU) or the multifrontal (UMFPACK) method, and the transfer of the
// factors into the caller's A, IRN and KEEP (layout in ma48_layout.h).
// The libraries' own objects live only for the duration of the call.
#include <cmath>
#include <vector>

#include <klu.h>
#include <umfpack.h>

#include "controlutility/ma48/ma48_layout.h"

namespace qo_ma48 {

namespace {

bool badPivot(double d, double tol) { return !(std::fabs(d) > tol) || !std::isfinite(d); }

int leftLooking(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
                const Keep& keep, int la, double* a, int* irn, long long& need, bool store,
                bool haltIfSingular)
{
    const int nb = keep.nblocks();
    std::vector<double> lnzBlock(n, 0.0);
    klu_symbolic sym{};
    sym.Lnz = lnzBlock.data();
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
    if (!num && singular && !haltIfSingular) {
        common.halt_if_singular = 0;
        num = klu_factor(const_cast<int*>(Ap), const_cast<int*>(Ai), const_cast<double*>(ax),
                         &sym, &common);
    }
    if (!num) return common.status == KLU_OUT_OF_MEMORY ? kErrLibrary : kErrSingular;
    const int lnz = num->lnz, unz = num->unz, nzoff = num->nzoff;
    need = static_cast<long long>(n) + (lnz - n) + unz + nzoff;
    if (!store || need > la) {
        klu_free_numeric(&num, &common);
        if (singular && haltIfSingular) return kErrSingular;
        return store ? kErrStorage : (singular ? kWarnSingularTrial : kOk);
    }
    std::vector<int> Lp(n + 1), Li(lnz), Up(n + 1), Ui(unz), Fp(n + 1), Fi(nzoff + 1),
        P(n), Q(n), R(nb + 1);
    std::vector<double> Lx(lnz), Ux(unz), Fx(nzoff + 1), Rs(n);
    const int ok = klu_extract(num, &sym, Lp.data(), Li.data(), Lx.data(), Up.data(),
                               Ui.data(), Ux.data(), Fp.data(), Fi.data(), Fx.data(),
                               P.data(), Q.data(), Rs.data(), R.data(), &common);
    klu_free_numeric(&num, &common);
    if (!ok) return kErrLibrary;

    for (int k = 0; k < n; ++k) a[P[k]] = 1.0 / Rs[k];  // extracted in pivot order
    int* Lpk = keep.Lp();
    int* Upk = keep.Up();
    long long pos = n;
    for (int k = 0; k < n; ++k) {
        Lpk[k] = static_cast<int>(pos);
        for (int p = Lp[k]; p < Lp[k + 1]; ++p) {
            if (Li[p] == k) continue;  // unit diagonal
            a[pos] = Lx[p];
            irn[pos++] = Li[p];
        }
    }
    Lpk[n] = static_cast<int>(pos);
    int flag = kOk;
    for (int k = 0; k < n; ++k) {
        Upk[k] = static_cast<int>(pos);
        for (int p = Fp[k]; p < Fp[k + 1]; ++p) {
            a[pos] = Fx[p];
            irn[pos++] = Fi[p];
        }
        double d = 0.0;
        for (int p = Up[k]; p < Up[k + 1]; ++p) {
            if (Ui[p] == k) {
                d = Ux[p];
                continue;
            }
            a[pos] = Ux[p];
            irn[pos++] = Ui[p];
        }
        if (badPivot(d / a[P[k]], c.pivotTol)) flag = kErrSingular;
        a[pos] = d;
        irn[pos++] = k;
    }
    Upk[n] = static_cast<int>(pos);
    std::copy(P.begin(), P.end(), keep.Pf());
    return flag;
}

int multifrontal(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
                 const Keep& keep, int la, double* a, int* irn, long long& need, bool store,
                 bool haltIfSingular)
{
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    umfpack_di_defaults(control);
    control[UMFPACK_PIVOT_TOLERANCE] = c.u;
    control[UMFPACK_SYM_PIVOT_TOLERANCE] = c.u;
    control[UMFPACK_SCALE] = UMFPACK_SCALE_MAX;
    control[UMFPACK_STRATEGY] = keep.method() == kFrontalSym ? UMFPACK_STRATEGY_SYMMETRIC
                                                             : UMFPACK_STRATEGY_UNSYMMETRIC;
    void* symbolic = nullptr;
    void* numeric = nullptr;
    int status = umfpack_di_qsymbolic(n, n, Ap, Ai, ax, keep.Qa(), &symbolic, control, info);
    if (status == UMFPACK_OK)
        status = umfpack_di_numeric(Ap, Ai, ax, symbolic, &numeric, control, info);
    umfpack_di_free_symbolic(&symbolic);
    if (status < 0) {
        umfpack_di_free_numeric(&numeric);
        return status == UMFPACK_ERROR_out_of_memory ? kErrLibrary : kErrSingular;
    }
    const bool singular = status == UMFPACK_WARNING_singular_matrix;
    int lnz, unz, nr, nc, nzud;
    umfpack_di_get_lunz(&lnz, &unz, &nr, &nc, &nzud, numeric);
    // L's unit diagonal is not kept; U's diagonal always is.
    need = static_cast<long long>(n) + (lnz - n) + (unz - nzud) + n;
    if (!store || need > la || (singular && haltIfSingular)) {
        umfpack_di_free_numeric(&numeric);
        if (singular && haltIfSingular) return kErrSingular;
        return store ? kErrStorage : (singular ? kWarnSingularTrial : kOk);
    }
    std::vector<int> Lp(n + 1), Lj(lnz), Up(n + 1), Ui(unz), P(n);
    std::vector<double> Lx(lnz), Ux(unz), Dx(n), Rs(n);
    int doRecip = 0;
    status = umfpack_di_get_numeric(Lp.data(), Lj.data(), Lx.data(), Up.data(), Ui.data(),
                                    Ux.data(), P.data(), keep.Qf(), Dx.data(), &doRecip,
                                    Rs.data(), numeric);
    umfpack_di_free_numeric(&numeric);
    if (status != UMFPACK_OK) return kErrLibrary;

    for (int i = 0; i < n; ++i) a[i] = doRecip ? Rs[i] : 1.0 / Rs[i];
    // L comes by rows: count the strictly lower entries of each column, then
    // scatter, so that each column lists its rows in increasing order.
    int* Lpk = keep.Lp();
    int* Upk = keep.Up();
    for (int k = 0; k <= n; ++k) Lpk[k] = 0;
    for (int i = 0; i < n; ++i)
        for (int p = Lp[i]; p < Lp[i + 1]; ++p)
            if (Lj[p] != i) ++Lpk[Lj[p] + 1];
    Lpk[0] = n;
    for (int k = 0; k < n; ++k) Lpk[k + 1] += Lpk[k];
    std::vector<int> next(Lpk, Lpk + n);
    for (int i = 0; i < n; ++i)
        for (int p = Lp[i]; p < Lp[i + 1]; ++p) {
            const int j = Lj[p];
            if (j == i) continue;
            a[next[j]] = Lx[p];
            irn[next[j]++] = i;
        }
    long long pos = Lpk[n];
    int flag = kOk;
    for (int k = 0; k < n; ++k) {
        Upk[k] = static_cast<int>(pos);
        for (int p = Up[k]; p < Up[k + 1]; ++p) {
            if (Ui[p] == k) continue;
            a[pos] = Ux[p];
            irn[pos++] = Ui[p];
        }
        if (badPivot(Dx[k] / a[P[k]], c.pivotTol)) flag = kErrSingular;
        a[pos] = Dx[k];
        irn[pos++] = k;
    }
    Upk[n] = static_cast<int>(pos);
    std::copy(P.begin(), P.end(), keep.Pf());
    return flag;
}

} // namespace

int factorNumeric(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
                  const Keep& keep, int la, double* a, int* irn, long long& need, bool store,
                  bool haltIfSingular)
{
    need = 0;
    if (keep.method() == kLeftLooking)
        return leftLooking(n, Ap, Ai, ax, c, keep, la, a, irn, need, store, haltIfSingular);
    return multifrontal(n, Ap, Ai, ax, c, keep, la, a, irn, need, store, haltIfSingular);
}

} // namespace qo_ma48
