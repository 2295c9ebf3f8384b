// NewtonSolver's solves: the residual of the unsymmetric system, iterative
// refinement against it, and the fallbacks when the factorization at hand
// cannot bring a direction to accuracy.
#include <algorithm>
#include <cmath>

#include "containers/xmsg.h"
#include "qp/newton_solver.h"

namespace QoMathLA {
namespace qp {

// res <- rhs - M x for the unsymmetric M; returns the componentwise
// backward error max_k |res_k| / (|M| |x| + |rhs|)_k, the largest relative
// change of the entries of M and rhs that x solves exactly. One pass over
// the rows: the primal rows read C' by rows, so each row's residual and
// scale are complete when it is measured.
double NewtonSolver::residual(const double* rhs, const double* xs, double* r, double& normwise) const
{
    const double* dlam = xs + n;
    // probe stays 0 unless some entry of x, or later of the residual, is
    // not finite (0 * inf and 0 * NaN are NaN): max() alone would skip a NaN.
    double xn = 0.0, probe = 0.0;
    for (int k = 0; k < n + m; ++k) {
        xn = std::max(xn, std::fabs(xs[k]));
        probe += 0.0 * xs[k];
    }
    // Where the componentwise scale is at roundoff level of the row's own
    // size, the row is measured normwise instead (Arioli, Demmel and Duff):
    // a row whose terms should cancel exactly is not held to a relative
    // accuracy it cannot have.
    const double floorFactor = 1000.0 * (n + m) * 2.220446049250313e-16;
    double omega = 0.0, rn = 0.0, bn = 0.0;
    auto measure = [&](int k, double e, double scale, double size) {
        const double b = std::fabs(rhs[k]), ae = std::fabs(e);
        probe += 0.0 * e;
        rn = std::max(rn, ae);
        bn = std::max(bn, b);
        // The floor only raises the scale: a row at or below omega with its
        // own scale stays there, and takes no division.
        if (e == 0.0 || ae <= omega * scale) return;
        const double rowSize = size * xn;
        if (scale <= floorFactor * (rowSize + b)) scale += rowSize;
        omega = std::max(omega, scale > 0.0 ? ae / scale : HUGE_VAL);
    };
    for (int j = 0; j < n; ++j) {
        double s = rhs[j], a = std::fabs(rhs[j]);
        for (int p = q.start[j]; p < q.start[j + 1]; ++p) {
            const double t = q.val[p] * xs[q.col[p]];
            s -= t;
            a += std::fabs(t);
        }
        for (int p = ct.start[j]; p < ct.start[j + 1]; ++p) {
            const double u = ct.val[p] * dlam[ct.col[p]];
            s -= u;
            a += std::fabs(u);
        }
        r[j] = s;
        measure(j, s, a, rowMax[j]);
    }
    for (int i = 0; i < m; ++i) {
        const double gl = g[i] * dlam[i];
        double s = rhs[n + i] - gl, a = std::fabs(rhs[n + i]) + std::fabs(gl);
        for (int p = c.start[i]; p < c.start[i + 1]; ++p) {
            const double t = c.val[p] * xs[c.col[p]];
            s += t;
            a += std::fabs(t);
        }
        r[n + i] = s;
        measure(n + i, s, a, std::max(rowMax[n + i], g[i]));
    }
    const double nscale = matrixNorm * xn + bn;
    normwise = nscale > 0.0 ? rn / nscale : (rn > 0.0 ? HUGE_VAL : 0.0);
    if (probe != 0.0) {  // NaN too: a non-finite x or residual is the worst
        normwise = HUGE_VAL;
        return HUGE_VAL;
    }
    return omega;
}

// A corrected x, trial, is measured against rhs (its residual into res2)
// and taken in place of x when its backward error is smaller; true while
// the correction has at least halved it, so that another one may pay.
bool NewtonSolver::takeIfBetter(const double* rhs, std::vector<double>& trial, double& omega,
                                double& normwise)
{
    double nextNormwise;
    const double next = residual(rhs, trial.data(), res2.data(), nextNormwise);
    if (!(next < omega)) return false;
    x.swap(trial);
    res.swap(res2);
    const bool halved = next <= 0.5 * omega;
    omega = next;
    normwise = nextNormwise;
    return halved;
}

// One solve with the present factorization, refined while the
// componentwise backward error falls by half per step; x and res hold the
// result, normwise its normwise backward error.
double NewtonSolver::refinedSolve(const double* rhs, double& normwise)
{
    std::vector<double>& dx = work2;
    reducedSolve(rhs, x.data());
    double omega = residual(rhs, x.data(), res.data(), normwise);
    for (int step = 0; step < refinementSteps && omega > refinementGoal; ++step) {
        reducedSolve(res.data(), dx.data());
        for (int k = 0; k < n + m; ++k) dx[k] += x[k];
        if (!takeIfBetter(rhs, dx, omega, normwise)) break;
    }
    return omega;
}

void NewtonSolver::solve(Vector<double>& rhsVector)
{
    const char* text = "NewtonSolver solve";
    if (rhsVector.getSize() != n + m) throw xmsg(5, text);
    {
        const double* in = rhsVector.getData();
        const int stride = rhsVector.stride;
        for (int k = 0; k < n + m; ++k) rhsWork[k] = in[k * stride];  // contiguous
    }
    const double* rhs = rhsWork.data();
    const bool mustBeAccurate = solvesSinceFactorize == 0;
    ++solvesSinceFactorize;
    double bestNormwise = HUGE_VAL;
    double bestOmega = refinedSolve(rhs, bestNormwise);
    double omega = bestOmega, normwise = bestNormwise;  // of x, the present factorization's
    std::vector<double>& best = bestX;
    best = x;
    auto keepIfBetter = [&]() {
        if (!(omega < bestOmega)) return false;
        bestOmega = omega;
        bestNormwise = normwise;
        best = x;
        return true;
    };
    if (mustBeAccurate) {
        // Not accurate: shifted zero diagonals, then (or when refinement
        // stalls far above roundoff) GMRES on the present factorization,
        // and when that does not reach the goal either, the pivoting
        // factorization.
        for (int k = shiftIndex + 1; k < shiftCount && !usePivoting && !(bestNormwise <= accuracyTolerance); ++k) {
            refactorize(k);
            solvesSinceFactorize = 1;
            omega = refinedSolve(rhs, normwise);
            keepIfBetter();
        }
        if (!usePivoting && (!(bestNormwise <= accuracyTolerance) || bestOmega > pivotingThreshold)) {
            // GMRES first once a pivoting LU has been seen to cost more
            // than a cycle of it (krylovPays), but not right after a
            // factorization it could not serve: the next one is most often
            // as far off.
            bool solved = false;
            if (krylovPays && !krylovFailed) {
                omega = krylovRefine(rhs, omega, normwise);
                solved = omega <= refinementGoal && normwise <= accuracyTolerance;
                krylovFailed = !solved;
                if (solved) keepIfBetter();
            } else {
                krylovFailed = false;
            }
            if (!solved && pivoting.factorize(reducedOrder(), kStart, kCol, kValues, ldlt.permutation(), ldlt.columnCounts())) {
                usePivoting = true;
                krylovPays = pivoting.flops() > krylovSolvesPerFactorization * 4.0 * ldlt.factorEntries();
                omega = refinedSolve(rhs, normwise);
                if (!keepIfBetter()) usePivoting = false;
            }
        }
    }
    lastBackwardError = bestOmega;
    lastNormwiseError = bestNormwise;
    if (mustBeAccurate && !(bestNormwise <= accuracyTolerance)) throw xmsg(6, text);
    double* out = rhsVector.getData();
    const int stride = rhsVector.stride;
    for (int k = 0; k < n + m; ++k) out[k * stride] = best[k];
}

} // namespace qp
} // namespace QoMathLA
