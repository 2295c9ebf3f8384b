// NewtonSolver's Krylov refinement, for the solves where plain refinement
// stalls. A factorization whose pivots were replaced (or that the fixed
// order made inaccurate) is the true matrix changed by a matrix of small
// rank; refinement contracts only when that change is small, but GMRES on
// the unsymmetric system, right-preconditioned by the factorization,
// converges in about as many steps as the rank of the change. It starts
// from the refined x and its residual, and a cycle is kept only when the
// componentwise backward error of its result is smaller.
#include <algorithm>
#include <cmath>

#include "qp/newton_solver.h"
#include "solvers/gmres.h"

namespace QoMathLA {
namespace qp {

namespace {

const int krylovDimension = 20;  // Arnoldi vectors per cycle
const int krylovCycles = 5;      // cycles while each halves the error
// A cycle ends when its estimate of ||rhs - M x||_2 has fallen by this.
const double krylovReduction = 1e-14;

} // namespace

// out <- M v for the unsymmetric M = [Q C'; -C diag(g)].
void NewtonSolver::multiply(const double* v, double* out) const
{
    const double* vl = v + n;
    for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int p = q.start[j]; p < q.start[j + 1]; ++p) s += q.val[p] * v[q.col[p]];
        for (int p = ct.start[j]; p < ct.start[j + 1]; ++p) s += ct.val[p] * vl[ct.col[p]];
        out[j] = s;
    }
    for (int i = 0; i < m; ++i) {
        double s = g[i] * vl[i];
        for (int p = c.start[i]; p < c.start[i + 1]; ++p) s -= c.val[p] * v[c.col[p]];
        out[n + i] = s;
    }
}

// x and res (= rhs - M x, componentwise backward error omega) on entry;
// returns the backward error of x on exit, normwise updated with it.
double NewtonSolver::krylovRefine(const double* rhs, double omega, double& normwise)
{
    const int N = n + m;
    krylovBasis.resize(static_cast<size_t>(krylovDimension + 1) * N);
    krylovTrial.resize(N);
    std::vector<double>& dx = work2;
    std::vector<double>& trial = krylovTrial;
    auto precondition = [this](const double* in, double* out) { reducedSolve(in, out); };
    auto apply = [this](const double* in, double* out) { multiply(in, out); };
    for (int cycle = 0; cycle < krylovCycles && omega > refinementGoal; ++cycle) {
        if (gmres::correction(N, res.data(), dx.data(), krylovDimension, krylovReduction, precondition,
                              apply, krylovBasis.data(), trial.data()) == 0)
            break;
        for (int t = 0; t < N; ++t) trial[t] = x[t] + dx[t];
        if (!takeIfBetter(rhs, trial, omega, normwise)) break;
    }
    return omega;
}

} // namespace qp
} // namespace QoMathLA
