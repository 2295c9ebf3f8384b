// Best-iterate bookkeeping, termination tests and the end-of-run decision.
#include <algorithm>
#include <cmath>

#include "qp/interior_point.h"
#include "qp/ip_core.h"
#include "qp/report.h"

namespace QoMathLA {
namespace qp {

// Before locking, the iterate of smallest merit is kept. An iterate that is
// primal feasible, not wildly dual infeasible and nearly complementary with
// a smaller primal objective locks the choice: from then on only such
// iterates with still smaller P replace it. All comparisons are strict, so
// NaN measures never save.
void updateBestIterate(QpBestIterate& best, const QpIterate& x, const QpMeasures& q, int k)
{
    bool save = false;
    if (q.merit < best.bestMerit && !best.locked) {
        best.bestMerit = q.merit;
        save = true;
    }
    if (q.pinf < primalInfeasibilityTolDesired && q.dinf < dualInfeasibilityTolRequired &&
        q.relMu < relativeMuTolRequired && q.P < best.bestP) {
        best.locked = true;
        save = true;
    }
    if (k > 2 && std::isnan(q.P)) save = false;
    if (!save) return;
    best.iterate.w.copyValues(x.w);
    best.iterate.t.copyValues(x.t);
    best.iterate.lam.copyValues(x.lam);
    best.bestP = q.P;
    best.bestD = q.D;
    best.bestPinf = q.pinf;
    best.bestDinf = q.dinf;
    best.bestRelMu = q.relMu;
    best.bestIter = k;
}

void checkConvergence(double merit, double bestMerit, int k, int bestIter, double relMu,
                      double pinf, double dinf, double D, double P,
                      const Vector<double>& objectiveHistory, double& ratio10, double bestPinf,
                      int& status)
{
    status = stopContinue;
    const double M = std::max(std::fabs(P), 1.0);
    const double relGap = std::fabs(P - D) / M;
    const double infeasibility = std::max(pinf, dinf);
    if (k == 10) ratio10 = infeasibility / relMu;

    if (k > 20 && merit > std::max(1e50 * bestMerit, 1e-8)) {
        status = stopBlowUp;
        return;
    }
    if (relMu < relativeMuTolDesired && pinf < primalInfeasibilityTolDesired &&
        dinf < dualInfeasibilityTolDesired) {
        status = stopConverged;
        return;
    }
    if (k > 10) {
        if ((pinf >= primalInfeasibilityTolDesired || dinf >= dualInfeasibilityTolDesired) &&
            (infeasibility / relMu) / ratio10 >= 1e50) {
            status = stopRatio;
            return;
        }
        const Vector<double>& H = objectiveHistory;
        if (std::fabs(P - H[k - 1]) / M < relativeMuTolDesired &&
            std::fabs(P - H[k - 2]) / M < relativeMuTolDesired &&
            std::fabs(H[k - 2] - H[k - 3]) / M < relativeMuTolDesired &&
            pinf < primalInfeasibilityTolRequired) {
            status = stopStagnation;
            return;
        }
        if (relGap < primalInfeasibilityTolDesired) {
            status = stopSmallGap;
            return;
        }
    }
    if (k > 60 && bestIter != 0 && bestPinf < primalInfeasibilityTolRequired && k - bestIter > 30)
        status = stopNoProgress;
}

void nanTest(double P, int k, int& status)
{
    if (k > 2 && std::isnan(P)) status = stopNaN;
}

int finalStatus(const QpBestIterate& best, int S, int k, const CoreSettings& settings,
                QpReport& report)
{
    int status = 0;
    if (S != stopPrimalInfeasible && S != stopDualInfeasible && S != stopNonConvex &&
        S != stopTimeLimit && best.bestP <= unboundedObjective)
        S = stopObjectiveUnbounded;
    const bool conclusive = S == stopPrimalInfeasible || S == stopDualInfeasible ||
                            S == stopNonConvex || S == stopTimeLimit ||
                            S == stopObjectiveUnbounded;
    if (conclusive) {
        // A certificate, a non-convex objective or the clock decides, not
        // the tolerances of the best iterate (an unbounded problem's best
        // iterate can meet them far out).
        status = 2;
        report.stopMessage(S);
    } else if (S != stopConverged) {
        if (best.bestRelMu < settings.relativeMuTolRequired &&
            best.bestPinf < settings.primalInfeasibilityTolRequired &&
            best.bestDinf < settings.dualInfeasibilityTolRequired) {
            status = -1;
            report.requiredTolerancesMet();
        } else {
            status = 2;
            report.stopMessage(S);
        }
    }
    if (!conclusive && k >= settings.maxIterations) {
        report.iterationLimit();
        status = 1;
    } else if (S == stopConverged) {
        report.converged();
        status = 0;
    }
    return status;
}

void finishRun(const QpBestIterate& best, int S, int k, QpReport& report, int& status,
               int& iterations, Vector<double>& w, Vector<double>& lam)
{
    status = finalStatus(best, S, k, CoreSettings(), report);
    iterations = k;
    w = best.iterate.w;
    lam = best.iterate.lam;
}

} // namespace qp
} // namespace QoMathLA
