// Trial factorizations of the analysis: they choose the numeric method and
// measure the factor storage.
//
// The method is judged on the given values, by the time each method's trial
// would take to repeat, estimated from its operation count. The left-looking
// method does its flops in sparse column updates and pays for every factor
// entry; the multifrontal method does them in dense kernels, several times
// faster, but pays a fixed cost for every row (fronts to assemble and
// extend). Its trial runs only when it could win; when it cannot, or loses,
// it is kept (for N >= 6) as the alternative that a factorization switches
// to when later values make the left-looking factors fill in far beyond the
// trial's (the column order of an alternative that was not tried is
// computed by that factorization). With symmetric values that keep to the
// diagonal pivots both methods take the same pivots, and one trial stands
// for both.
//
// The storage asked for is the largest need of the trials that ran, with a
// reserve for matrices whose values are unsymmetric: later factorizations
// of one pattern often bring diagonals spread over many orders of magnitude
// (interior-point Newton matrices [Q C'; -C diag(g)] do), threshold
// pivoting then rejects diagonal pivots and the factors fill in more (up
// to 3.8 times the analysed values' fill on the QP test problems' Newton
// matrices). A trial with such values would measure that fill, but costs
// several factorizations, as the pivots it forces are the expensive ones;
// the reserve costs only storage, and the Gaussian solver's factor arrays
// hold twice what is asked for. Symmetric values (a discretized elliptic
// operator, say) keep to a dominant diagonal and get no reserve.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include <umfpack.h>

#include "controlutility/ma48/ma48_layout.h"

namespace qo_ma48 {

namespace {

// The cost of repeating a trial, in left-looking flops. Fitted to the times
// of both methods on interior-point Newton matrices of QP test problems and
// on random sparse matrices (orders 10^3 to 10^4, 10^6 to 4*10^8 flops,
// OpenBLAS on one core): a multifrontal flop costs 0.18 of a left-looking
// one, a left-looking factor entry 65 flops, a multifrontal row 6500.
constexpr double kFrontalFlopCost = 0.18;
constexpr double kLeftEntryCost = 65.0;
constexpr double kFrontalRowCost = 6500.0;
constexpr double kTryFrontalFill = 3.0;      // factor entries per matrix entry
constexpr double kFrontalDenseFlops = 1.0e8; // left-looking flops of a "dense" case
constexpr double kSymmetricFlops = 1.25;     // multifrontal over AMD's flops: same pivots
constexpr double kSkipLeft = 1.4;            // expected cost ratio that skips the trial
constexpr long long kUnsymmetricReserve = 2;  // storage asked for, over the trial's need

double leftLookingCost(double flops, long long need) { return flops + kLeftEntryCost * need; }
double frontalCost(int n, double flops) { return kFrontalFlopCost * flops + kFrontalRowCost * n; }

// Storing a trial's factors writes them into the caller's arrays, mostly
// onto pages the analysis touches for the first time: about 40 left-looking
// flops an entry. A first factorization of the same values then costs
// nothing; any other values lose the writing. The factors are stored when
// repeating the trial costs at least twice the writing, so that the bet pays
// when one analysis in two is followed by the values analysed (a solve from
// scratch), and costs little when none is (interior-point Newton matrices,
// analysed with unit diagonals: their factors of a few flops an entry would
// take as long to store as to compute).
constexpr double kStoreEntryCost = 40.0;
constexpr double kStoreWorth = 2.0;

struct Trial {
    int flag = kOk;
    long long need = 0;
    double flops = 0.0;
};

// A trial of the given values; with base > 0 its factors are stored from
// there when they fit (stored tells).
// symbolic: the multifrontal library's analysis of KEEP's order, or null;
// it is freed here.
Trial run(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
          const Keep& keep, int la, double* a, int* irn, double* w, int* iw, int base,
          bool* stored, void* symbolic = nullptr)
{
    Trial t;
    const Storing st{base > 0, true, false, base, stored, symbolic};
    t.flag = factorNumeric(n, Ap, Ai, ax, c, keep, la, a, irn, w, iw, t.need, t.flops, st);
    if (symbolic) umfpack_di_free_symbolic(&symbolic);
    return t;
}

int clampInt(long long v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// Whether A = A' in pattern and values; columns are row-sorted, so row i of
// A is read in column order by advancing a cursor in column i.
bool symmetricValues(int n, const int* Ap, const int* Ai, const double* ax)
{
    std::vector<int> next(Ap, Ap + n);
    for (int j = 0; j < n; ++j)
        for (int p = Ap[j]; p < Ap[j + 1]; ++p) {
            const int i = Ai[p];
            if (i < j) continue;  // (i, j) above the diagonal was matched from (j, i)
            // (i, j) with i >= j: its mirror (j, i) is the next unmatched entry of column i.
            const int q = next[i];
            if (q >= Ap[i + 1] || Ai[q] != j || !(ax[q] == ax[p])) return false;
            ++next[i];
        }
    // Every entry of column j on or above the diagonal has been matched.
    for (int j = 0; j < n; ++j)
        if (next[j] < Ap[j + 1] && Ai[next[j]] <= j) return false;
    return true;
}

bool zeroFreeDiagonal(int n, const int* Ap, const int* Ai, const double* ax)
{
    for (int j = 0; j < n; ++j) {
        bool found = false;
        for (int p = Ap[j]; p < Ap[j + 1] && !found; ++p) found = Ai[p] == j && ax[p] != 0.0;
        if (!found) return false;
    }
    return true;
}

} // namespace

bool trialWorthStoring(int method, int n, long long need, double flops)
{
    const double repeat = method == kLeftLooking ? leftLookingCost(flops, need)
                                                 : frontalCost(n, flops);
    return repeat >= kStoreWorth * kStoreEntryCost * static_cast<double>(need);
}

int chooseMethod(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
                 const Keep& keep, int la, double* a, int* irn, int* iw, int* info,
                 double* rinfo, long long& need, int trialBase, bool& trialStored)
{
    const int nz = Ap[n];
    std::vector<double> w(n);
    // Every trial of the given values stores its factors at trialBase (when
    // set), over those of the one before: they serve the first factorization
    // of the same values when the trial that stored last is of the method
    // chosen.
    bool llStored = false, mfStored = false;
    trialStored = false;
    if (keep.altRoom()) keep.altMethod() = 0;
    const bool reserve = !symmetricValues(n, Ap, Ai, ax);
    auto reserved = [&](long long given) { return reserve ? kUnsymmetricReserve * given : given; };

    if (c.method == kFrontalSym || c.method == kFrontalUnsym) {
        void* symbolic = nullptr;
        const int flag = orderFrontal(n, Ap, Ai, ax, c, c.method == kFrontalUnsym, keep, *rinfo,
                                      &symbolic);
        if (flag != kOk) return flag;
        const Trial t = run(n, Ap, Ai, ax, c, keep, la, a, irn, w.data(), iw, trialBase,
                            &trialStored, symbolic);
        need = t.flag >= 0 ? reserved(t.need) : t.need;
        info[10] = clampInt(need);
        return t.flag;
    }
    // Symmetric values and a large elimination by AMD's count (*rinfo): the
    // multifrontal trial alone. When it keeps to the symmetric strategy and
    // to about the flops of the diagonal pivots, the left-looking trial would
    // have taken the same pivots and flops, and lost the comparison below.
    if (c.method == kAuto && !reserve && *rinfo > kFrontalDenseFlops) {
        std::vector<int> other(keep.k, keep.k + 10 * static_cast<std::size_t>(n) + 7);
        const Keep k2{other.data(), n};
        double estimate = 0.0;
        Trial mf;
        void* symbolic = nullptr;
        // A single block ordered symmetrically (P = Q) is AMD's order of
        // A + A', which is what the symmetric strategy would compute again.
        const bool oneBlock = keep.method() == kLeftLooking && keep.nblocks() == 1 &&
                              std::equal(keep.Pa(), keep.Pa() + n, keep.Qa());
        mf.flag = orderFrontal(n, Ap, Ai, ax, c, false, k2, estimate, &symbolic,
                               oneBlock ? keep.Qa() : nullptr);
        if (mf.flag == kOk)
            mf = run(n, Ap, Ai, ax, c, k2, la, a, irn, w.data(), iw, trialBase, &mfStored,
                     symbolic);
        if (mf.flag >= 0 && k2.method() == kFrontalSym && mf.flops <= kSymmetricFlops * *rinfo) {
            std::copy(other.begin(), other.end(), keep.k);
            if (keep.altRoom()) keep.altMethod() = 0;
            info[10] = clampInt(mf.need);
            need = mf.need;  // *rinfo keeps AMD's count, close to the trial's
            trialStored = mfStored;
            return mf.flag;
        }
        mfStored = false;  // that trial's KEEP is dropped
    }
    // The multifrontal trial, run at most once, in a copy of KEEP.
    std::vector<int> other;
    double estimate = 0.0;
    Trial mf;
    bool mfRan = false;
    auto frontalTrial = [&](const Trial* standIn) {
        if (mfRan) return;
        mfRan = true;
        other.assign(keep.k, keep.k + 10 * static_cast<std::size_t>(n) + 7);
        const Keep k2{other.data(), n};
        void* symbolic = nullptr;
        mf.flag = orderFrontal(n, Ap, Ai, ax, c, false, k2, estimate, &symbolic);
        if (mf.flag != kOk) return;
        // Symmetric values that kept to the diagonal pivots (AMD's flops) in
        // a small elimination: the multifrontal method with the symmetric
        // strategy would take the same pivots, so the left-looking trial
        // stands for its trial.
        if (standIn && !reserve && k2.method() == kFrontalSym &&
            standIn->flops <= kFrontalDenseFlops && standIn->flops <= kSymmetricFlops * *rinfo) {
            mf.need = standIn->need;
            mf.flops = standIn->flops;
            mfStored = false;
            if (symbolic) umfpack_di_free_symbolic(&symbolic);
        } else {
            mf = run(n, Ap, Ai, ax, c, k2, la, a, irn, w.data(), iw, trialBase, &mfStored,
                     symbolic);
            if (mfStored) llStored = false;  // its factors are overwritten
        }
    };
    auto takeFrontal = [&]() {
        std::copy(other.begin(), other.end(), keep.k);
        if (keep.altRoom()) keep.altMethod() = 0;
        *rinfo = estimate;
        need = reserved(mf.need);
        trialStored = mfStored;
        return mf.flag;
    };

    // When the left-looking method's expected cost (AMD's count, without
    // pivoting) exceeds what the multifrontal one spends on its rows alone,
    // the multifrontal trial comes first, and the left-looking trial follows
    // only if it may still win: its pivots can cost far more than AMD
    // counted (six times on CONT-050), so a trial that is expected to lose
    // clearly is not run.
    double lnzEstimate = 0.0;
    if (keep.method() == kLeftLooking)
        for (int b = 0; b < keep.nblocks(); ++b) lnzEstimate += keep.Lnz()[b];
    const double expectLeft =
        leftLookingCost(*rinfo, static_cast<long long>(n + 2.0 * lnzEstimate));
    if (c.method == kAuto && expectLeft > frontalCost(n, 0.0)) {
        frontalTrial(nullptr);
        if (mf.flag >= 0) {
            info[10] = clampInt(mf.need);
            const double mfCost = frontalCost(n, mf.flops);
            if (std::max(expectLeft, leftLookingCost(mf.flops, mf.need)) > kSkipLeft * mfCost)
                return takeFrontal();
        }
    }

    Trial chosen = run(n, Ap, Ai, ax, c, keep, la, a, irn, w.data(), iw, trialBase, &llStored);
    if (llStored) mfStored = false;
    need = chosen.need;
    if (chosen.flag < 0) return chosen.flag;
    info[9] = clampInt(chosen.need);
    long long altNeed = 0;
    const double leftCost = leftLookingCost(chosen.flops, chosen.need);
    const bool tryFrontal =
        c.method != kLeftLooking &&
        (mfRan || chosen.need > kTryFrontalFill * nz || leftCost > frontalCost(n, 0.0));
    // When the multifrontal method cannot win, its trial would only measure
    // the alternative, so the alternative's column order is left to the
    // factorization that switches to it, if one ever does, and the left-
    // looking trial's storage stands for its own. It cannot win when its
    // cost for the rows alone exceeds the left-looking trial's, or, with
    // symmetric values and a zero-free diagonal that kept to the diagonal
    // pivots in a small elimination, its cost for the same flops (it would
    // then take the symmetric strategy and the same pivots).
    if (tryFrontal && !mfRan && keep.altRoom()) {
        const bool samePivots = !reserve && chosen.flops <= kFrontalDenseFlops &&
                                chosen.flops <= kSymmetricFlops * *rinfo &&
                                frontalCost(n, chosen.flops) >= leftCost &&
                                zeroFreeDiagonal(n, Ap, Ai, ax);
        if (samePivots || frontalCost(n, 0.0) >= leftCost) {
            keep.altMethod() = kFrontalSym;  // the strategy: the ordering's choice
            keep.altNeed() = clampInt(chosen.need);
            keep.altQa()[0] = kOrderPending;
            need = reserved(chosen.need);
            trialStored = llStored;
            return chosen.flag;
        }
    }
    if (tryFrontal) {
        frontalTrial(&chosen);
        if (mf.flag >= 0) {
            info[10] = clampInt(mf.need);
            if (frontalCost(n, mf.flops) < leftCost) return takeFrontal();
            if (keep.altRoom()) {
                const Keep k2{other.data(), n};
                altNeed = reserved(mf.need);
                keep.altMethod() = k2.method();
                keep.altNeed() = clampInt(mf.need);
                std::copy(k2.Qa(), k2.Qa() + n, keep.altQa());
            }
        }
    }
    need = std::max(reserved(chosen.need), altNeed);
    trialStored = llStored;
    return chosen.flag;
}

} // namespace qo_ma48
