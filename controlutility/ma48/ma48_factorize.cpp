// MA48BD: numeric factorization of A(1..NE), in the input order of the
// analysis, with the analysed preorder and method. The three trailing
// arguments are accepted and not used.
#include <climits>
#include <vector>

#include "kernels/ma48.h"
#include "controlutility/ma48/ma48_layout.h"

extern "C" void MA48BD(const int* m, const int* n, const int* ne, const int* job,
                       const int* la, double* a, int* irn, int* jcn, int* keep,
                       const double* cntl, const int* icntl, double* /*w*/, int* /*iw*/,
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
    k.state() = kAnalysed;
    const Controls c = readControls(cntl, icntl);
    const int nz = k.nz();
    std::vector<double> ax(nz);
    if (!gatherValues(N, *ne, a, jcn, nz, ax.data())) { info[0] = kErrValue; return; }
    long long need = 0;
    const int flag = factorNumeric(N, jcn, jcn + N + 1, ax.data(), c, k, *la, a, irn, need,
                                   true, true);
    info[2] = info[3] = need > INT_MAX ? INT_MAX : static_cast<int>(need);
    info[0] = flag;
    if (flag == kOk) k.state() = kFactorized;
}
