// The Newton system of the interior-point iteration, with the slacks
// eliminated:
//
//   [  Q    C'     ] [ dw   ]   [ dual                                  ]
//   [ -C  diag(g)  ] [ dlam ] = [ primal_eq ; primal_ineq + comp ./ lam ]
//
// with g = t ./ lam_ineq on the inequality rows and no diagonal entry on the
// equality rows; dt follows from lam_ineq o dt + t o dlam_ineq = comp.
#include <cmath>

#include "qp/interior_point.h"

namespace QoMathLA {
namespace qp {

// The diagonal of the inequality rows is stored (as 1.0) so that it can be
// overwritten in place in every iteration: those are the last nineq
// diagonal entries of the matrix.
SparseMatrix<double> buildNewtonMatrix(const SparseMatrix<double>& Q,
                                       const SparseMatrix<double>& C,
                                       const SparseMatrix<double>& Ct, int meq)
{
    const int m = C.rows;
    Vector<double> g(m);
    for (int i = 0; i < m; ++i) g[i] = i < meq ? 0.0 : 1.0;
    const SparseMatrix<double> top = Q.appendToRight(Ct);
    const SparseMatrix<double> bottom = (-C).appendToRight(sparseDiagonal(g));
    return top.appendToBottom(bottom);
}

void assembleRightHandSide(const QpResiduals& res, const QpIterate& x, int meq,
                           Vector<double>& rhs)
{
    const int n = res.dual.getSize();
    const int m = res.primal.getSize();
    const double* dual = res.dual.getData();
    const double* primal = res.primal.getData();
    const double* comp = res.complementarity.getData();
    const double* lam = x.lam.getData() + meq;
    double* r = rhs.getData();
    for (int j = 0; j < n; ++j) r[j] = dual[j];
    for (int i = 0; i < meq; ++i) r[n + i] = primal[i];
    for (int i = meq; i < m; ++i) r[n + i] = primal[i] + comp[i - meq] / lam[i - meq];
}

double largestMagnitude(const Vector<double>& v)
{
    const int n = v.getSize();
    double a = 0.0;
    for (int i = 0; i < n; ++i) {
        const double e = std::fabs(v[i]);
        if (e > a) a = e;  // a NaN never compares greater
    }
    return a;
}

void extractDirection(const Vector<double>& sol, const QpResiduals& res, const QpIterate& x,
                      int meq, QpIterate& dir)
{
    const int n = dir.w.getSize();
    const int m = dir.lam.getSize();
    const int nineq = m - meq;
    double* dw = dir.w.getData();
    double* dlam = dir.lam.getData();
    double* dt = dir.t.getData();
    for (int j = 0; j < n; ++j) dw[j] = sol[j];
    for (int i = 0; i < m; ++i) dlam[i] = sol[n + i];
    const double* comp = res.complementarity.getData();
    const double* t = x.t.getData();
    const double* lam = x.lam.getData() + meq;
    for (int i = 0; i < nineq; ++i) dt[i] = (comp[i] - t[i] * dlam[meq + i]) / lam[i];
}

} // namespace qp
} // namespace QoMathLA
