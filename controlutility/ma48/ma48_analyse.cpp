// MA48AD: analysis of a pattern. Builds the compressed-column pattern and
// entry map (in JCN), the preorder and the method (in KEEP), and measures
// the factor storage by trial factorizations (ma48_method.cpp).
#include <algorithm>
#include <climits>
#include <vector>

#include "kernels/ma48.h"
#include "controlutility/ma48/ma48_layout.h"

namespace {
int clampInt(long long v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }
}

extern "C" void MA48AD(const int* m, const int* n, const int* ne, const int* job,
                       const int* la, double* a, int* irn, int* jcn, int* keep,
                       const double* cntl, const int* icntl, int* iw, int* info,
                       double* rinfo)
{
    using namespace qo_ma48;
    for (int i = 0; i < 12; ++i) info[i] = 0;
    rinfo[0] = 0.0;
    if (*m < 1 || *n < 1 || *m != *n) { info[0] = kErrOrder; return; }
    if (*ne < 1) { info[0] = kErrEntries; return; }
    if (*job != 1) { info[0] = kErrJob; return; }
    const int N = *n;
    const Keep k{keep, N};
    k.state() = kNone;
    const Controls c = readControls(cntl, icntl);
    int nz = 0;
    int flag = buildPattern(N, *ne, irn, jcn, *la, jcn, nz);
    const long long patternNeed = static_cast<long long>(N) + 1 + nz + *ne;
    info[3] = clampInt(patternNeed);
    if (flag != kOk) { info[0] = flag; return; }
    info[4] = nz;
    info[5] = *ne - nz;

    // The summed values go behind the input entries, where the analysed
    // values' copy goes once the trials are done (the trials store their
    // factors from 2 NE on); a separate array when LA has no room.
    std::vector<double> ownValues;
    double* ax = a + *ne;
    if (static_cast<long long>(*ne) + nz > *la) {
        ownValues.resize(nz);
        ax = ownValues.data();
    }
    if (!gatherValues(N, *ne, a, jcn, nz, ax)) { info[0] = kErrValue; return; }
    const int* Ap = jcn;
    const int* Ai = jcn + N + 1;
    flag = orderLeftLooking(N, Ap, Ai, c, k, rinfo[0]);
    if (flag != kOk) { info[0] = flag; return; }
    k.ne() = *ne;

    // The trials may store their factors behind the values and a copy of
    // them, for a first factorization of the same values.
    const long long base = 2LL * *ne;
    const int trialBase = base + N < *la ? static_cast<int>(base) : 0;
    bool trialStored = false;
    long long need = 0;
    const int trial = chooseMethod(N, Ap, Ai, ax, c, k, *la, a, irn, iw, info, rinfo,
                                   need, trialBase, trialStored);
    info[2] = clampInt(need);
    info[6] = k.method();
    info[7] = k.nblocks();
    if (trial < 0) { info[0] = trial; return; }
    if (need > *la) { info[0] = kErrStorage; return; }
    info[0] = trial;  // 0, or the warning that the trial values were singular
    k.state() = kAnalysed;
    if (trialStored && trial == kOk) {
        std::copy(a, a + *ne, a + *ne);
        k.state() = kTrialStored;
    }
}
