// The Newton system solved by sparse Gaussian elimination of the whole
// unsymmetric matrix [Q C'; -C diag(g)].
#include "qp/newton_solver.h"

#include "qp/interior_point.h"

namespace QoMathLA {
namespace qp {

NewtonSolver::NewtonSolver(const SparseMatrix<double>& Q, const SparseMatrix<double>& C,
                           const SparseMatrix<double>& Ct, int meq)
    : lu(buildNewtonMatrix(Q, C, Ct, meq)), meq(meq)
{
}

void NewtonSolver::updateValues(const SparseMatrix<double>& Q, const SparseMatrix<double>& C,
                                const SparseMatrix<double>& Ct)
{
    // The elimination is analysed together with its values, so new values
    // take a fresh analysis here.
    lu = GaussianSolver(buildNewtonMatrix(Q, C, Ct, meq));
    if (isAnalysed) lu.initialize();
}

void NewtonSolver::analyse()
{
    lu.initialize();
    isAnalysed = true;
}

void NewtonSolver::factorize(const Vector<double>& g)
{
    lu.updateBottomRightDiagonal(g);
    lu.factorize();
}

void NewtonSolver::solve(Vector<double>& rhs)
{
    rhs = lu.solve(rhs);
}

} // namespace qp
} // namespace QoMathLA
