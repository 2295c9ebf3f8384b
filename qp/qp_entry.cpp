// doqp: private copies, scaling, the interior-point core, unscaling.
#include "qp/QoQuadraticProgram.h"

using namespace QoMathLA;

int QoQuadraticProgram::doqp(SparseMatrix<double>& Q, Vector<double>& c, SparseMatrix<double>& C,
                             Vector<double>& d, Vector<double>& x, Vector<double>& lambda,
                             const int& numEqualities, const int& printLevel, int& iterations,
                             int& status)
{
    const double constraintScale = 2000.0;
    // Everything below works on copies; the caller's data is only read.
    SparseMatrix<double> Qs(Q, true), Cs(C, true);
    Vector<double> cs(c), ds(d);
    double objectiveScale;
    scaleProblem(Qs, cs, Cs, ds, constraintScale, objectiveScale);

    // x and lambda are outputs only: the core writes into fresh vectors and
    // the caller's are replaced once it has returned.
    Vector<double> w, lam;
    runInteriorPoint(Qs, cs, Cs, ds, w, lam, numEqualities, printLevel, iterations, status);
    unscaleSolution(x, lambda, w, lam, constraintScale, objectiveScale);
    return 0;
}
