// Scaling of the QP before the interior-point core, and of its result back.
#include <algorithm>
#include <cmath>

#include "containers/VectorArithmetic.h"
#include "qp/QoQuadraticProgram.h"

using namespace QoMathLA;

// The objective is divided by s = ||c||_1 (at least 1e-5; 1 for c = 0), and
// by a further 100 when Q is negligible (a linear program), so that the
// objective's scale is near one; C and d are divided by constraintScale.
// Neither changes the minimiser; the multipliers of the scaled problem are
// the caller's times constraintScale / s.
void QoQuadraticProgram::scaleProblem(SparseMatrix<double>& Q, Vector<double>& c,
                                      SparseMatrix<double>& C, Vector<double>& d,
                                      double constraintScale, double& objectiveScale)
{
    const int n = c.getSize();
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += std::fabs(c[j]);
    s = s > 0.0 ? std::max(s, 1e-5) : 1.0;

    double q = 0.0;
    const double* qv = Q.getValueData();
    for (int k = 0; k < Q.nonzeros; ++k) q = std::max(q, std::fabs(qv[k]));
    if (q < 1e-6) s = 100.0 * s;

    const double inverse = 1.0 / s;  // one reciprocal, multiplied in
    c *= inverse;
    if (Q.nonzeros > 0) Q *= inverse;

    const double constraintInverse = 1.0 / constraintScale;
    if (C.nonzeros > 0) C *= constraintInverse;
    d *= constraintInverse;

    objectiveScale = s;
}

void QoQuadraticProgram::unscaleSolution(Vector<double>& x, Vector<double>& lambda,
                                         const Vector<double>& w, const Vector<double>& lam,
                                         double constraintScale, double objectiveScale)
{
    x = w;
    Vector<double> l(lam);
    l *= objectiveScale;
    lambda = l / constraintScale;  // rejects a zero scale with xmsg 10
}
