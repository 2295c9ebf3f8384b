// Step lengths along a search direction, and the step itself.
#include <algorithm>

#include "qp/interior_point.h"

namespace QoMathLA {
namespace qp {

// Ratio test over v + a dv >= 0 for the entries with dv < 0; index of the
// first (lowest) blocking entry, or -1. With `full` the test asks whether the
// full step v + dv would leave the orthant; otherwise whether the current
// step a does.
static double ratioTest(const double* v, const double* dv, int count, bool full, int& blocking)
{
    double a = 1.0;
    blocking = -1;
    for (int i = 0; i < count; ++i) {
        if (!(dv[i] < 0.0)) continue;
        if (full && !(v[i] + dv[i] < 0.0)) continue;
        if (v[i] + a * dv[i] < 0.0) {
            a = -v[i] / dv[i];
            blocking = i;
        }
    }
    return a;
}

void maxStepToBoundary(const QpIterate& x, const QpIterate& dir, int meq, double& alphaP,
                       double& alphaD)
{
    const int nineq = x.t.getSize();
    int blocking;
    alphaD = ratioTest(x.lam.getData() + meq, dir.lam.getData() + meq, nineq, false, blocking);
    alphaP = ratioTest(x.t.getData(), dir.t.getData(), nineq, false, blocking);
}

// Mehrotra-style heuristic: the ratio tests give aP, aD and the blocking
// slack p and multiplier q; the target complementarity is (1 - gamma) times
// the average complementarity after the ratio steps; the blocking variable
// is moved just so far that its product with its partner meets the target,
// but never less than gamma of the ratio step.
void finalStepLengths(const QpIterate& x, const QpIterate& dir, double gamma, int meq,
                      double& alphaP, double& alphaD)
{
    const int nineq = x.t.getSize();
    const double* t = x.t.getData();
    const double* dt = dir.t.getData();
    const double* lam = x.lam.getData() + meq;  // lam_ineq
    const double* dlam = dir.lam.getData() + meq;
    int p, q;
    const double aP = ratioTest(t, dt, nineq, true, p);
    const double aD = ratioTest(lam, dlam, nineq, true, q);

    double sum = 0.0;
    for (int i = 0; i < nineq; ++i) sum += (t[i] + aP * dt[i]) * (lam[i] + aD * dlam[i]);
    const double muTarget = (1.0 - gamma) * sum / nineq;

    double fP = 0.0;
    if (p >= 0) fP = (muTarget / (lam[p] + aD * dlam[p]) - t[p]) / dt[p];
    alphaP = std::min(1.0, std::max(fP, gamma)) * aP;

    double fD = 0.0;
    if (q >= 0) fD = (muTarget / (t[q] + aP * dt[q]) - lam[q]) / dlam[q];
    alphaD = std::min(1.0, std::max(fD, gamma)) * aD;
}

void takeStep(QpIterate& x, const QpIterate& dir, double alphaP, double alphaD)
{
    auto axpy = [](Vector<double>& v, const Vector<double>& dv, double a) {
        const int n = v.getSize();
        double* p = v.getData();
        const double* dp = dv.getData();
        for (int i = 0; i < n; ++i) p[i] += a * dp[i];
    };
    axpy(x.w, dir.w, alphaP);
    axpy(x.t, dir.t, alphaP);
    axpy(x.lam, dir.lam, alphaD);
}

void replaceExactZeros(QpIterate& x, int meq)
{
    const int nineq = x.t.getSize();
    double* t = x.t.getData();
    double* lam = x.lam.getData() + meq;
    for (int i = 0; i < nineq; ++i) {
        if (t[i] == 0.0) t[i] = zeroReplacement;
        if (lam[i] == 0.0) lam[i] = zeroReplacement;
    }
}

} // namespace qp
} // namespace QoMathLA
