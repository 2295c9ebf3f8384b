// Best-iterate bookkeeping, the termination tests and the end-of-run
// decision.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qp/interior_point.h"
#include "qp/report.h"

using namespace QoMathLA;
using namespace QoMathLA::qp;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One value in every part that is set lets a single entry tell which iterate was saved.
QpIterate marked(double value)
{
    QpIterate x(1, 2, 1);
    x.w[0] = value;
    x.t[0] = value;
    x.lam[0] = value;
    x.lam[1] = value;
    return x;
}

// D follows P at a distance of 1, so a saved P of 1.5 must come with a bestD of 0.5.
QpMeasures measures(double merit, double P, double pinf, double dinf, double relMu)
{
    QpMeasures q;
    q.merit = merit;
    q.P = P;
    q.D = P - 1.0;
    q.pinf = pinf;
    q.dinf = dinf;
    q.relMu = relMu;
    return q;
}

QpBestIterate fresh()
{
    QpBestIterate best;
    best.iterate = marked(0.0);
    return best;
}

} // namespace

// Before locking, a smaller merit saves. Once an iterate passes the bounds on pinf, dinf and
// relMu, only another that passes them with a strictly smaller P can replace it.
TEST(BestIterate, SmallerMeritSavesUntilLocked)
{
    QpBestIterate best = fresh();
    // A pinf of 1e-3 is far from the locking bound, so the merit alone saves this one and best
    // stays unlocked.
    updateBestIterate(best, marked(1), measures(0.5, 3.0, 1e-3, 1.0, 0.1), 0);
    EXPECT_EQ(best.iterate.w[0], 1.0);
    EXPECT_EQ(best.bestMerit, 0.5);
    EXPECT_EQ(best.bestIter, 0);
    EXPECT_EQ(best.bestP, 3.0);
    EXPECT_FALSE(best.locked);

    // larger merit: not saved
    updateBestIterate(best, marked(2), measures(0.6, -5.0, 1e-3, 1.0, 0.1), 1);
    EXPECT_EQ(best.iterate.w[0], 1.0);
    EXPECT_EQ(best.bestIter, 0);

    // meets the locking test with P < bestP (3): saved and locked, merit kept
    updateBestIterate(best, marked(3), measures(0.7, 2.0, 1e-13, 1e5, 1e-7), 2);
    EXPECT_TRUE(best.locked);
    EXPECT_EQ(best.iterate.w[0], 3.0);
    EXPECT_EQ(best.iterate.lam[1], 3.0);
    EXPECT_EQ(best.bestMerit, 0.5) << "locking does not change bestMerit";
    EXPECT_EQ(best.bestIter, 2);

    // locked: a smaller merit alone no longer saves
    updateBestIterate(best, marked(4), measures(1e-9, 1.0, 1e-3, 1.0, 1e-9), 3);
    EXPECT_EQ(best.iterate.w[0], 3.0);
    // locking test with P >= bestP does not save either
    updateBestIterate(best, marked(5), measures(1e-20, 2.0, 1e-13, 1.0, 1e-9), 4);
    EXPECT_EQ(best.iterate.w[0], 3.0);
    // only a strictly smaller P that passes the test
    updateBestIterate(best, marked(6), measures(1.0, 1.5, 1e-13, 1.0, 1e-9), 5);
    // Its merit of 1.0 is worse than the 0.5 on record, but P fell from 2.0 to 1.5. The measures
    // must be stored with the iterate, because finishRun judges the run by them.
    EXPECT_EQ(best.iterate.w[0], 6.0);
    EXPECT_EQ(best.bestIter, 5);
    EXPECT_EQ(best.bestPinf, 1e-13);
    EXPECT_EQ(best.bestDinf, 1.0);
    EXPECT_EQ(best.bestRelMu, 1e-9);
    EXPECT_EQ(best.bestD, 0.5);
}

TEST(BestIterate, LockingThresholdsAreStrict)
{
    struct Case { double pinf, dinf, relMu; bool locks; };
    // The first row lies inside all three bounds; each later row puts one measure exactly on its
    // bound (1e-12, 1e6, 1e-6), which must be enough to prevent locking.
    const Case cases[] = {
        {1e-13, 1e5, 1e-7, true},
        {1e-12, 1e5, 1e-7, false},
        {1e-13, 1e6, 1e-7, false},
        {1e-13, 1e5, 1e-6, false},
    };
    for (const Case& c : cases) {
        QpBestIterate best = fresh();
        best.bestMerit = 0.0;  // merit cannot save
        updateBestIterate(best, marked(1), measures(1.0, -1.0, c.pinf, c.dinf, c.relMu), 3);
        EXPECT_EQ(best.locked, c.locks) << c.pinf << " " << c.dinf << " " << c.relMu;
    }
}

// From k = 3 on, bestMerit can belong to a later iteration than the saved iterate, so the two must
// not be assumed to match.
TEST(BestIterate, NaNObjectiveNeverSavedFromIterationThree)
{
    QpBestIterate best = fresh();
    updateBestIterate(best, marked(1), measures(0.1, kNaN, 1.0, 1.0, 1.0), 2);
    EXPECT_EQ(best.iterate.w[0], 1.0) << "k = 2: the guard does not apply yet";
    updateBestIterate(best, marked(2), measures(0.01, kNaN, 1.0, 1.0, 1.0), 3);
    EXPECT_EQ(best.iterate.w[0], 1.0);
    EXPECT_EQ(best.bestMerit, 0.01) << "the merit is still recorded";
}

namespace {

// With these defaults no test fires at k = 15: the residuals are 1e-3, P and D differ by 1, the
// history is far from flat and bestIter is 0. Each case then changes just what its own stop code
// needs.
struct Probe {
    double merit = 1.0, bestMerit = 1.0;
    int k = 0, bestIter = 0;
    double relMu = 1e-3, pinf = 1e-3, dinf = 1e-3, D = 0.0, P = 1.0;
    double ratio10 = 1.0, bestPinf = 1.0;
    double history[3] = {10.0, 20.0, 30.0};  // H[k-3], H[k-2], H[k-1]

    int run()
    {
        // Entries other than the three before k hold -1e300, so a stagnation test reading a wrong
        // index would see a huge change. Below k = 3 those indices would be negative, hence the
        // guard.
        Vector<double> H(2001);
        H.fill(-1e300);
        if (k >= 3) {
            H[k - 3] = history[0];
            H[k - 2] = history[1];
            H[k - 1] = history[2];
        }
        // checkConvergence must write the status on every call, with -1 for going on; a leftover
        // 12345 would show up as a failure.
        int status = 12345;
        checkConvergence(merit, bestMerit, k, bestIter, relMu, pinf, dinf, D, P, H, ratio10,
                         bestPinf, status);
        return status;
    }
};

} // namespace

TEST(CheckConvergence, EachStopCodeAndItsEarliestIteration)
{
    struct Case { const char* what; Probe p; int status; };
    std::vector<Case> cases;
    Probe base;
    base.k = 15;
    cases.push_back({"nothing fires", base, -1});

    Probe blowUp = base;
    blowUp.k = 21;
    blowUp.merit = 2e-8;
    blowUp.bestMerit = 1e-70;  // max(1e-20, 1e-8) = 1e-8 < merit
    cases.push_back({"blow-up", blowUp, 4});
    Probe blowUpEarly = blowUp;
    blowUpEarly.k = 20;
    cases.push_back({"blow-up needs k > 20", blowUpEarly, -1});
    Probe blowUpFloor = blowUp;
    blowUpFloor.merit = 1e-8;
    cases.push_back({"blow-up floor 1e-8 is strict", blowUpFloor, -1});

    // Each measure is just below its tolerance (1e-15, 1e-12, 1e-8). With k = 0 the case also
    // shows that this test has no earliest iteration.
    Probe converged = base;
    converged.k = 0;
    converged.relMu = 9e-16;
    converged.pinf = 9e-13;
    converged.dinf = 9e-9;
    cases.push_back({"desired tolerances", converged, 0});
    Probe almost = converged;
    almost.dinf = 1e-8;
    cases.push_back({"desired dual tolerance is strict", almost, -1});

    Probe ratio = base;
    ratio.k = 11;
    ratio.relMu = 1e-60;
    ratio.pinf = 1e-6;  // (1e-6 / 1e-60) / 1 = 1e54
    cases.push_back({"feasibility-to-gap ratio", ratio, 5});
    // relMu sits on its strict bound of 1e-15, which keeps code 0 away, and D = P makes the gap
    // zero. Code 7 therefore proves that the ratio test was passed over and the later gap test
    // reached.
    Probe ratioFeasible = ratio;
    ratioFeasible.pinf = 1e-13;
    ratioFeasible.dinf = 1e-9;
    ratioFeasible.relMu = 1e-15;   // not converged
    ratioFeasible.ratio10 = 1e-50;  // ratio 1e56, but feasible: on to the gap test
    ratioFeasible.D = 1.0;
    cases.push_back({"ratio test needs infeasibility", ratioFeasible, 7});
    Probe ratioAt10 = ratio;
    ratioAt10.k = 10;
    cases.push_back({"ratio test needs k > 10", ratioAt10, -1});

    // P and the three values before it are all 5, while D = 0 keeps the relative gap at 1, so the
    // gap test cannot be what stops the run.
    Probe stagnation = base;
    stagnation.k = 11;
    stagnation.P = 5.0;
    stagnation.history[0] = stagnation.history[1] = stagnation.history[2] = 5.0;
    stagnation.pinf = 9e-11;
    cases.push_back({"stagnation", stagnation, 6});
    Probe stagnationInfeasible = stagnation;
    stagnationInfeasible.pinf = 1e-10;
    cases.push_back({"stagnation needs pinf < 1e-10", stagnationInfeasible, -1});
    Probe stagnationMoving = stagnation;
    stagnationMoving.history[0] = 5.0 + 1e-13;  // |H[k-2] - H[k-3]| / 5 = 2e-14
    cases.push_back({"stagnation needs three flat values", stagnationMoving, -1});

    // pinf and dinf stay at 1e-3: a small gap stops the run even when the point is not feasible.
    // Whether the result is acceptable is left to finishRun.
    Probe gap = base;
    gap.k = 11;
    gap.P = 2.0;
    gap.D = 2.0 - 1.9e-12;  // |P - D| / 2 < 1e-12
    cases.push_back({"small gap", gap, 7});
    Probe gapAt10 = gap;
    gapAt10.k = 10;
    cases.push_back({"gap test needs k > 10", gapAt10, -1});

    // 61 - 30 = 31 iterations without a new best is just enough, and 61 - 31 = 30 is not. The k =
    // 60 case uses bestIter 20, a wait of 40, so that only the limit on k can hold it back.
    Probe noProgress = base;
    noProgress.k = 61;
    noProgress.bestIter = 30;
    noProgress.bestPinf = 9e-11;
    cases.push_back({"no progress", noProgress, 8});
    Probe noProgress30 = noProgress;
    noProgress30.bestIter = 31;
    cases.push_back({"no progress needs more than 30", noProgress30, -1});
    Probe noProgress60 = noProgress;
    noProgress60.k = 60;
    noProgress60.bestIter = 20;
    cases.push_back({"no progress needs k > 60", noProgress60, -1});
    Probe noProgressStart = noProgress;
    noProgressStart.bestIter = 0;
    cases.push_back({"no progress needs bestIter != 0", noProgressStart, -1});

    for (Case& c : cases) EXPECT_EQ(c.p.run(), c.status) << c.what;
}

// The recorded value is the larger of pinf and dinf over relMu, here 6e-4 / 2e-3 = 0.3. Later
// iterations are measured against it, so it must persist between calls.
TEST(CheckConvergence, RatioRecordedAtIterationTen)
{
    Probe p;
    p.k = 10;
    p.pinf = 3e-4;
    p.dinf = 6e-4;
    p.relMu = 2e-3;
    p.ratio10 = -7.0;
    EXPECT_EQ(p.run(), -1);
    Vector<double> H(2001);
    H.fill(0.0);
    int status;
    double ratio10 = -7.0;
    checkConvergence(1.0, 1.0, 10, 0, 2e-3, 3e-4, 6e-4, 0.0, 1.0, H, ratio10, 1.0, status);
    EXPECT_DOUBLE_EQ(ratio10, 6e-4 / 2e-3);
    checkConvergence(1.0, 1.0, 11, 0, 2e-3, 3e-4, 6e-4, 0.0, 1.0, H, ratio10, 1.0, status);
    EXPECT_DOUBLE_EQ(ratio10, 6e-4 / 2e-3) << "recorded only at k = 10";
}

// nanTest writes the status only when it fires and otherwise leaves it as it was, so it has to run
// after checkConvergence, which would overwrite the 9.
TEST(NanTest, StopsFromIterationThreeOn)
{
    int status = -1;
    nanTest(kNaN, 2, status);
    EXPECT_EQ(status, -1);
    nanTest(1.0, 3, status);
    EXPECT_EQ(status, -1);
    status = 0;
    nanTest(kNaN, 3, status);
    EXPECT_EQ(status, 9) << "overrides what checkConvergence decided";
}

TEST(FinishRun, FinalStatusFromStopCodeAndBestIterate)
{
    struct Case {
        int S, k;
        double relMu, pinf, dinf;
        int status;
    };
    // Code 0 stays 0, and -1 at k = 2000 becomes 1 whatever the best measures are. The other codes
    // give -1 if the best iterate is acceptable and 2 if not; the rows show one measure at a time
    // spoiling it, such as pinf 2e-10 against 9e-11. This final -1 is a result, unlike the -1 of
    // checkConvergence, which means go on.
    const Case cases[] = {
        {0, 5, 1e-16, 1e-13, 1e-9, 0},
        {7, 30, 1e-7, 9e-11, 1e5, -1},
        {7, 30, 1e-7, 2e-10, 1e5, 2},
        {-10, 3, 1e-7, 9e-11, 1e5, -1},
        {-10, 3, 1e-5, 9e-11, 1e5, 2},
        {4, 25, 1e-7, 9e-11, 1e6, 2},
        {-1, 2000, 1e-7, 9e-11, 1e5, 1},
        {-1, 2000, 1.0, 1.0, 1e7, 1},
    };
    for (const Case& c : cases) {
        QpBestIterate best = fresh();
        // The solution must come from the best iterate, and finishRun has to size the empty w and
        // lam itself.
        best.iterate = marked(4.0);
        best.bestRelMu = c.relMu;
        best.bestPinf = c.pinf;
        best.bestDinf = c.dinf;
        QpReport silent(0);
        int status = c.S, iterations = -5;
        Vector<double> w, lam;
        finishRun(best, c.S, c.k, silent, status, iterations, w, lam);
        EXPECT_EQ(status, c.status) << "S " << c.S << " k " << c.k << " pinf " << c.pinf;
        EXPECT_EQ(iterations, c.k);
        ASSERT_EQ(w.getSize(), 1);
        ASSERT_EQ(lam.getSize(), 2);
        EXPECT_EQ(w[0], 4.0);
        EXPECT_EQ(lam[1], 4.0);
    }
}
