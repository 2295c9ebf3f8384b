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
// Every failure (structurally or numerically singular matrix, non-finite
// values, a solve that cannot be made accurate) throws; the core reports it
// as a solver failure.
#include "containers/SparseMatrix.h"
#include "containers/Vector.h"
#include "solvers/GaussianSolver.h"

namespace QoMathLA {
namespace qp {

class NewtonSolver {
public:
    NewtonSolver() = default;
    // Q is n x n (full, symmetric), C is m x n, Ct its transpose.
    NewtonSolver(const SparseMatrix<double>& Q, const SparseMatrix<double>& C,
                 const SparseMatrix<double>& Ct, int meq);

    // New values of Q and C on the pattern given at construction (the
    // analysis, when made, is kept).
    void updateValues(const SparseMatrix<double>& Q, const SparseMatrix<double>& C,
                      const SparseMatrix<double>& Ct);
    // Orders and analyses the pattern; once per run.
    void analyse();
    bool analysed() const { return isAnalysed; }
    // New values of the inequality rows' diagonal (m - meq entries), then
    // the numerical factorization.
    void factorize(const Vector<double>& g);
    // rhs (n + m entries) is overwritten by the solution.
    void solve(Vector<double>& rhs);

private:
    GaussianSolver lu;
    int meq = 0;
    bool isAnalysed = false;
};

} // namespace qp
} // namespace QoMathLA
