#pragma once
// The linear algebra of the interior-point iteration, behind one object: it
// owns the Newton matrix of a problem (pattern fixed at construction), is
// analysed once, and then, per iteration, takes the diagonal g = t ./ lam of
// the inequality rows, factorizes, and solves any number of right-hand
// sides. The iteration never sees how the system is solved.
//
// The system (n primal unknowns, m rows, the first meq of them equalities):
//
//   [  Q    C'      ] [ dw   ]   [ r_dual ]
//   [ -C   diag(g)  ] [ dlam ] = [ r_rows ]      (g = 0 on equality rows)
//
// It is solved through its symmetric quasi-definite form. An inequality row
// with at most one entry c in column j (a bound) is eliminated exactly:
// dlam_i = (r_i + c dw_j) / g_i, which adds c^2 / g_i to Q_jj. The other
// rows stay, with the sign of their block row changed:
//
//   K = [ H    C_k' ]   H = Q + the bounds' c^2 / g,
//       [ C_k  -G_k ]   G_k = diag(g) on kept inequality rows, 0 on equalities,
//
// factorized as L D L' in a fill-reducing order computed once (rows over
// many variables go last, zero diagonals behind a neighbour). Each solve is
// refined against the whole unsymmetric system above, so the direction it
// returns solves that system, not the factorized one, to the backward error
// `backwardError()` reports. In the late iterations where the values have
// made the fixed order unstable, K is factorized by partial-pivoting LU
// instead (see pivotingThreshold).
//
// Failures (a non-finite factor, a first solve after a factorization that
// the refinement cannot bring to accuracy even with shifted diagonals)
// throw; the core reports them as a solver failure. A later solve with the
// same factor (the corrector, whose failure the core does not catch)
// returns the most accurate solution the refinement found. Where the first
// solve's refinement stalls far above its goal and the pivoting LU has
// proved expensive, GMRES preconditioned by the same factorization
// (newton_krylov.cpp) is tried before it; the LU is used when GMRES does
// not reach the goal.
#include <vector>

#include "containers/SparseMatrix.h"
#include "containers/Vector.h"
#include "qp/newton_pivoting.h"
#include "solvers/QuasiDefiniteSolver.h"

namespace QoMathLA {
namespace qp {

class NewtonSolver {
public:
    // Refinement drives the componentwise backward error on the unsymmetric
    // M above, max_k |rhs - M x|_k / (|M| |x| + |rhs|)_k (rows at roundoff
    // level measured normwise), down to refinementGoal while it falls by
    // half per step. A solve is accurate when the normwise backward error
    // ||rhs - M x||_inf / (||M||_inf ||x||_inf + ||rhs||_inf) is at most
    // accuracyTolerance; failing that, the factorization is repeated with
    // shifted zero diagonals (1e-8, then 1e-6) and refined again.
    static constexpr double accuracyTolerance = 1e-12;
    // The componentwise goal of refinement. A direction that solves a system
    // within a relative 1e-12 of the true one is as good as one of a stable
    // pivoting LU (whose unrefined solves spread from 1e-16 to 1e-10 on these
    // systems); steps below it do not change the iterate beyond its rounding.
    static constexpr double refinementGoal = 1e-12;
    // Refinement steps per solve and per factorization tried.
    static constexpr int refinementSteps = 8;
    // A first solve whose componentwise backward error stays above this
    // after refinement (the fixed order has become unstable for the present
    // values), or that is not accurate even with shifted diagonals, is
    // repeated with a partial-pivoting LU of K for this factorization.
    static constexpr double pivotingThreshold = 1e-4;

    NewtonSolver() = default;
    // Q is n x n (full, symmetric), C is m x n, Ct its transpose.
    NewtonSolver(const SparseMatrix<double>& Q, const SparseMatrix<double>& C,
                 const SparseMatrix<double>& Ct, int meq);

    // New values of Q and C on the pattern given at construction (the
    // analysis, when made, is kept). Throws xmsg 5 "NewtonSolver
    // updateValues" for another pattern.
    void updateValues(const SparseMatrix<double>& Q, const SparseMatrix<double>& C,
                      const SparseMatrix<double>& Ct);
    // Orders and analyses the pattern; once per run.
    void analyse();
    bool analysed() const { return ldlt.analysed(); }
    // New values of the inequality rows' diagonal (m - meq entries), then
    // the numerical factorization.
    void factorize(const Vector<double>& g);
    // rhs (n + m entries) is overwritten by the solution.
    void solve(Vector<double>& rhs);

    // Order of the factorized matrix, rows of C eliminated as bounds.
    int reducedOrder() const { return n + static_cast<int>(kept.size()); }
    int eliminatedRows() const { return m - static_cast<int>(kept.size()); }
    // Componentwise and normwise backward errors of the last solve on the
    // unsymmetric system, and the diagonal shift the present factorization
    // needed (0: none).
    double backwardError() const { return lastBackwardError; }
    double normwiseBackwardError() const { return lastNormwiseError; }
    double shift() const { return currentShift; }
    int replacedPivots() const { return ldlt.replacedPivots(); }
    // The factorized matrix K (upper triangle by rows, 0-based, the values
    // of the last factorize), its elimination order and the size of its
    // factor, for comparisons with other factorizations.
    const std::vector<int>& reducedRowStart() const { return kStart; }
    const std::vector<int>& reducedColumns() const { return kCol; }
    const std::vector<double>& reducedValues() const { return kValues; }
    const std::vector<int>& eliminationOrder() const { return ldlt.permutation(); }
    long long factorEntries() const { return ldlt.factorEntries(); }

private:
    // Shifts of the zero diagonals tried in turn when a direction is not
    // accurate (QuasiDefiniteSolver::factorize).
    static constexpr int shiftCount = 3;
    static constexpr double shifts[shiftCount] = {0.0, 1e-8, 1e-6};

    struct Csr {
        std::vector<int> start, col;  // 0-based
        std::vector<double> val;
    };
    static Csr compressed(const SparseMatrix<double>& A);
    void assemble(const SparseMatrix<double>& Q, const SparseMatrix<double>& C,
                  const SparseMatrix<double>& Ct, bool first);
    void refactorize(int shiftIndex);
    void reducedSolve(const double* r, double* x);
    double residual(const double* rhs, const double* x, double* res, double& normwise) const;
    void multiply(const double* v, double* out) const;
    bool takeIfBetter(const double* rhs, std::vector<double>& trial, double& omega, double& normwise);
    double refinedSolve(const double* rhs, double& normwise);
    double krylovRefine(const double* rhs, double omega, double& normwise);

    int n = 0, m = 0, meq = 0;
    Csr q, c, ct;                      // the whole system, for refinement
    std::vector<int> kept;             // rows of C in the factorized matrix
    std::vector<int> rowPosition;      // per row: its row in K, -1 if eliminated
    std::vector<int> boundColumn;      // per row: column of an eliminated row, -1 if none
    std::vector<double> boundValue;    // and its entry (0 for an empty row)
    std::vector<int> boundRows;        // eliminated rows with an entry, increasing
    std::vector<int> emptyRows;        // eliminated rows without one
    std::vector<int> kStart, kCol;     // the upper triangle of K
    std::vector<double> kBase;         // its values without g
    std::vector<int> kDiagonal;        // position of each row's diagonal
    std::vector<double> kValues;       // with g
    std::vector<double> rowNorm;       // ||M||_inf rows without g
    std::vector<double> rowMax;        // largest entry of each row of M without g
    std::vector<double> g;             // by row of C (0 on equalities)
    std::vector<double> gInverse;      // 1 / g on inequality rows, made by factorize
    std::vector<double> y, x, res;
    std::vector<double> work2, res2, rhsWork, bestX;
    std::vector<double> krylovBasis, krylovTrial;  // made on the first stalled solve
    QuasiDefiniteSolver ldlt;
    PivotingFactorization pivoting;  // for the iterations the fixed order cannot serve
    bool usePivoting = false;
    bool krylovFailed = false;  // at the last factorization that needed it
    bool krylovPays = false;    // the last pivoting LU cost more than a GMRES cycle
    // A GMRES cycle costs about this many solves with the factor (4 flops
    // per entry of L each) and as many products with M.
    static constexpr double krylovSolvesPerFactorization = 50.0;
    double matrixNorm = 0.0;
    double currentShift = 0.0;
    int shiftIndex = 0;
    double lastBackwardError = 0.0;
    double lastNormwiseError = 0.0;
    int solvesSinceFactorize = 0;
};

} // namespace qp
} // namespace QoMathLA
