// Centring target and corrector residuals of the predictor-corrector step.
#include <algorithm>

#include "qp/interior_point.h"

namespace QoMathLA {
namespace qp {

// Turns the predictor's step lengths into a centring target for the products t * lam_ineq, which
// then enters the corrector's complementarity residual. The target comes from a finished trial
// point or directly from iterate and direction; both routes share one formula and must change
// together. At least one inequality row is required, since nineq divides the sum.
double centeringTarget(const QpIterate& trial, double alphaP, double alphaD, int meq)
{
    const int nineq = trial.t.getSize();
    const double* t = trial.t.getData();
    const double* lam = trial.lam.getData() + meq;
    double dot = 0.0;
    for (int i = 0; i < nineq; ++i) dot += t[i] * lam[i];
    const double muTrial = dot / nineq;
    const double a = std::min(alphaP, alphaD);
    const double ratio = (a - 1.0) / (a + 1.0);
    // Full steps (a = 1) give sigma 0; a = 0.5 gives (-1/3)^2 = 1/9; from a = 1/3 downwards the
    // cap of 0.25 holds.
    const double sigma = std::min(sigmaCap, ratio * ratio);
    return sigma * muTrial;
}

double centeringTargetAlong(const QpIterate& x, const QpIterate& dir, double alphaP, double alphaD,
                            int meq)
{
    const int nineq = x.t.getSize();
    const double* t = x.t.getData();
    const double* dt = dir.t.getData();
    const double* lam = x.lam.getData() + meq;
    const double* dlam = dir.lam.getData() + meq;
    double dot = 0.0;
    for (int i = 0; i < nineq; ++i) {
        // Slacks move with the primal step and multipliers with the dual one, so the two lengths
        // are not interchangeable.
        const double tTrial = t[i] + alphaP * dt[i];
        const double lamTrial = lam[i] + alphaD * dlam[i];
        dot += tTrial * lamTrial;
    }
    const double muTrial = dot / nineq;
    const double a = std::min(alphaP, alphaD);
    const double ratio = (a - 1.0) / (a + 1.0);
    const double sigma = std::min(sigmaCap, ratio * ratio);
    return sigma * muTrial;
}

// The corrector solves the Newton system for the second-order term of the
// complementarity only: the linear residuals are already covered by the
// predictor.
void correctorResiduals(QpResiduals& res, const QpIterate& predictor, double target, int meq)
{
    res.primal.fill(0.0);
    res.dual.fill(0.0);
    const int nineq = res.complementarity.getSize();
    double* comp = res.complementarity.getData();
    const double* dt = predictor.t.getData();
    const double* dlam = predictor.lam.getData() + meq;
    // Overwrites the predictor's residuals, so its direction must already have been extracted.
    // With dt = 2, dlam = -3 and target 1 the entry is 7.
    for (int i = 0; i < nineq; ++i) comp[i] = -(dt[i] * dlam[i]) + target;
}

} // namespace qp
} // namespace QoMathLA
