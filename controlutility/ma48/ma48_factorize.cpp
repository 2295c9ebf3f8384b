// MA48BD: numeric factorization of A(1..NE), in the input order of the
// analysis, with the analysed preorder and method. The first one after the
// analysis, of the values analysed, takes the factors of the analysis'
// trial instead (ma48_layout.h, state kTrialStored). The three trailing
// arguments are accepted and not used.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <umfpack.h>

#include "kernels/ma48.h"
#include "controlutility/ma48/ma48_layout.h"

namespace {
// Left-looking factor storage, relative to the multifrontal trial, at
// which the factorization switches method.
constexpr double kSwitchGain = 2.5;

// From the left-looking analysis to its multifrontal alternative, whose
// column order is computed here when the analysis left it pending; the
// library's analysis then goes to *analysis, for the factorization to use
// (the caller frees it).
int switchMethod(const qo_ma48::Keep& k, const int* Ap, const int* Ai, const double* ax,
                 const qo_ma48::Controls& c, void** analysis)
{
    using namespace qo_ma48;
    const int method = std::abs(k.altMethod());
    k.altMethod() = 0;
    if (k.altQa()[0] == kOrderPending) {
        double flops = 0.0;
        return orderFrontal(k.n, Ap, Ai, ax, c, method == kFrontalUnsym, k, flops, analysis);
    }
    k.method() = method;
    std::copy(k.altQa(), k.altQa() + k.n, k.Qa());
    k.nblocks() = 1;
    k.nzoff() = 0;
    return kOk;
}
}

extern "C" void MA48BD(const int* m, const int* n, const int* ne, const int* job,
                       const int* la, double* a, int* irn, int* jcn, int* keep,
                       const double* cntl, const int* icntl, double* w, int* iw,
                       int* info, double* rinfo, const int* /*extra1*/,
                       const int* /*extra2*/, const double* /*extra3*/)
{
    using namespace qo_ma48;
    for (int i = 0; i < 12; ++i) info[i] = 0;
    rinfo[0] = 0.0;
    if (*m < 1 || *n < 1 || *m != *n) { info[0] = kErrOrder; return; }
    if (*ne < 1) { info[0] = kErrEntries; return; }
    if (*job < 1 || *job > 3) { info[0] = kErrJob; return; }
    const int N = *n;
    const Keep k{keep, N};
    if (k.state() < kAnalysed || k.order() != N || k.ne() != *ne) {
        info[0] = kErrState;
        return;
    }
    // The first factorization of the analysed values takes the factors the
    // analysis stored (bitwise the same values: the same factors).
    if (k.state() == kTrialStored &&
        std::equal(a, a + *ne, a + *ne, [](double x, double y) {
            return std::memcmp(&x, &y, sizeof x) == 0;
        })) {
        const int* end = k.method() == kLeftLooking && k.nzoff() > 0 ? k.Fp() : k.Up();
        const long long need = end[N] - factorBase(k);
        info[2] = info[3] = need > INT_MAX ? INT_MAX : static_cast<int>(need);
        k.state() = kFactorizedFromTrial;
        return;
    }
    k.state() = kAnalysed;
    const Controls c = readControls(cntl, icntl);
    // The summed values go behind the input entries; the factors may
    // overwrite both once the library has read them.
    const int nz = k.nz();
    if (static_cast<long long>(*ne) + nz > *la) { info[0] = kErrStorage; return; }
    double* ax = a + *ne;
    if (!gatherValues(N, *ne, a, jcn, nz, ax)) { info[0] = kErrValue; return; }
    void* analysis = nullptr;
    if (k.altRoom() && k.method() == kLeftLooking && k.altMethod() < 0) {
        const int flag = switchMethod(k, jcn, jcn + N + 1, ax, c, &analysis);
        if (flag != kOk) { info[0] = flag; return; }
    }
    long long need = 0;
    double flops = 0.0;
    int flag = factorNumeric(N, jcn, jcn + N + 1, ax, c, k, *la, a, irn, w, iw, need, flops,
                             Storing{true, false, true, 0, nullptr, analysis});
    if (flag == kErrStorage && k.altRoom() && k.method() == kLeftLooking &&
        k.altMethod() > 0) {
        // The left-looking factors do not fit: the alternative may.
        flag = switchMethod(k, jcn, jcn + N + 1, ax, c, &analysis);
        if (flag == kOk)
            flag = factorNumeric(N, jcn, jcn + N + 1, ax, c, k, *la, a, irn, w, iw, need,
                                 flops, Storing{true, false, true, 0, nullptr, analysis});
    }
    if (analysis) umfpack_di_free_symbolic(&analysis);
    info[2] = info[3] = need > INT_MAX ? INT_MAX : static_cast<int>(need);
    info[0] = flag;
    if (flag != kOk) return;
    k.state() = kFactorized;
    // These values filled the left-looking factors in far beyond the
    // multifrontal trial: the next factorization takes the alternative.
    if (k.altRoom() && k.method() == kLeftLooking && k.altMethod() > 0 &&
        need > kSwitchGain * k.altNeed())
        k.altMethod() = -k.altMethod();
}
