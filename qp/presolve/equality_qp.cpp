// Equality-constrained QPs through one factorization of their KKT matrix.
#include "qp/presolve/equality_qp.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "containers/SparseMatrix.h"
#include "solvers/GaussianSolver.h"

namespace QoMathLA {

// Accepts a problem only if every row is an equality with a finite side and every column is free.
// The sign tests reject a lower bound of +inf or an upper bound of -inf, which isinf alone would
// let through.
bool isEqualityQp(const QpProblem& p)
{
    for (int i = 0; i < p.rows(); ++i)
        if (p.l[i] != p.u[i] || !std::isfinite(p.u[i])) return false;
    for (int j = 0; j < p.variables(); ++j)
        if (!std::isinf(p.lb[j]) || !std::isinf(p.ub[j]) || p.lb[j] > 0 || p.ub[j] < 0) return false;
    return true;
}

namespace {

// Triplets of the symmetric matrix K = [P A'; A 0], of order n + m. Repeated positions add up in
// residual(), so a diagonal entry of P and the extra diagonal entry appended later can coexist.
struct Kkt {
    int n, m;
    std::vector<int> ri, ci;
    std::vector<double> v;

    void add(int i, int j, double x)
    {
        ri.push_back(i);
        ci.push_back(j);
        v.push_back(x);
    }
    // r = rhs - K s
    void residual(const std::vector<double>& rhs, const std::vector<double>& s, std::vector<double>& r) const
    {
        r = rhs;
        for (size_t k = 0; k < v.size(); ++k) r[ri[k]] -= v[k] * s[ci[k]];
    }
};

} // namespace

EqualityQpSolution solveEqualityQp(const QpProblem& p)
{
    if (!isEqualityQp(p)) throw std::invalid_argument("solveEqualityQp: the problem has inequalities or bounds");
    const int n = p.variables(), m = p.rows(), N = n + m;
    EqualityQpSolution s;
    s.z.assign(n, 0.0);
    Kkt K{n, m, {}, {}, {}};
    double size = 0.0;
    for (int j = 0; j < n; ++j)
        for (int k = p.P.colStart[j]; k < p.P.colStart[j + 1]; ++k) {
            const int i = p.P.rowIndex[k];
            K.add(i, j, p.P.values[k]);
            // P must hold one triangle only: each off-diagonal entry is mirrored here, so a P with
            // both triangles would count twice.
            if (i != j) K.add(j, i, p.P.values[k]);
            size = std::max(size, std::fabs(p.P.values[k]));
        }
    for (int j = 0; j < n; ++j)
        for (int k = p.A.colStart[j]; k < p.A.colStart[j + 1]; ++k) {
            K.add(n + p.A.rowIndex[k], j, p.A.values[k]);
            K.add(j, n + p.A.rowIndex[k], p.A.values[k]);
            size = std::max(size, std::fabs(p.A.values[k]));
        }
    std::vector<double> rhs(N);
    // The system states P x + A'y = -q and A x = u, which fixes the sign of y.
    for (int j = 0; j < n; ++j) rhs[j] = -p.q[j];
    for (int i = 0; i < m; ++i) rhs[n + i] = p.u[i];
    if (N == 0) {
        s.solved = true;
        return s;
    }

    // The diagonal is stored everywhere, so that a regularization needs no
    // new pattern.
    const size_t plain = K.v.size();
    for (int k = 0; k < N; ++k) K.add(k, k, 0.0);
    auto factor = [&](double delta, GaussianSolver& lu) {
        // Overwrites the diagonal slots, so a second call does not add to the first. With P
        // positive semidefinite, +delta on the x block and -delta on the y block make K
        // nonsingular even with dependent rows.
        for (int k = 0; k < N; ++k) K.v[plain + k] = k < n ? delta : -delta;
        lu = GaussianSolver(SparseMatrix<double>::fromTriplets(N, N, static_cast<int>(K.v.size()), K.ri.data(),
                                                               K.ci.data(), K.v.data()));
        lu.initialize();
        lu.factorize();
    };
    GaussianSolver lu;
    double delta = 0.0;
    try {
        factor(0.0, lu);
    } catch (...) {
        // Relative to the largest entry: size 500 gives 5e-6, size 0.2 gives 1e-8.
        delta = 1e-8 * std::max(1.0, size);
        try {
            factor(delta, lu);
        } catch (...) {
            s.message = "the KKT matrix cannot be factorized even with a regularization";
            return s;
        }
    }
    for (int k = 0; k < N; ++k) K.v[plain + k] = 0.0;  // refinement on the true system

    std::vector<double> sol(N, 0.0), r;
    double qSize = 1.0;
    for (int j = 0; j < n; ++j) qSize = std::max(qSize, std::fabs(rhs[j]));
    double bSize = 1.0;
    for (int i = 0; i < m; ++i) bSize = std::max(bSize, std::fabs(rhs[n + i]));
    // Leaves in r the residual that the next step solves for; a non-finite entry gives infinite
    // measures, so that step is rejected below.
    auto measure = [&]() {
        K.residual(rhs, sol, r);
        s.stationarity = s.feasibility = 0.0;
        for (int k = 0; k < N; ++k) {
            if (!std::isfinite(r[k])) {
                s.stationarity = s.feasibility = INFINITY;
                return;
            }
            if (k < n) s.stationarity = std::max(s.stationarity, std::fabs(r[k]) / qSize);
            else s.feasibility = std::max(s.feasibility, std::fabs(r[k]) / bSize);
        }
    };
    // sol is still zero, so r equals rhs and the first pass of the loop is the solve itself; later
    // passes correct it.
    measure();
    // Factors of the shifted matrix give only approximate corrections, so more steps are allowed.
    const int maxSteps = delta > 0.0 ? 50 : 5;
    for (int step = 0; step < maxSteps; ++step) {
        const double before = std::max(s.stationarity, s.feasibility);
        if (before <= 1e-14) break;
        Vector<double> rv(N, r.data());
        std::vector<double> old = sol;
        try {
            const VectorSoft<double> d = lu.solve(rv);
            for (int k = 0; k < N; ++k) sol[k] += d.getData()[k];
        } catch (...) {
            break;
        }
        measure();
        // A step that does not improve the worse measure is undone, and measuring again makes the
        // reported values match the restored sol.
        if (!(std::max(s.stationarity, s.feasibility) < before)) {
            sol = old;
            measure();
            break;
        }
    }
    s.x.assign(sol.begin(), sol.begin() + n);
    s.y.assign(sol.begin() + n, sol.end());
    // Both measures are relative: with a largest |u| of 1000, a row may miss by 1e-6. x and y are
    // filled in even when this fails.
    s.solved = s.stationarity <= 1e-9 && s.feasibility <= 1e-9;
    if (!s.solved)
        s.message = delta > 0.0 ? "the KKT matrix is singular and the system has no accurate solution "
                                  "(rows inconsistent or the objective unbounded below)"
                                : "iterative refinement did not reach the tolerance";
    return s;
}

} // namespace QoMathLA
