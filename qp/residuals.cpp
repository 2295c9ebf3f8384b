// Residuals and scalar measures of an interior-point iterate.
#include <algorithm>
#include <cmath>

#include "kernels/sparse_kernels.h"
#include "qp/interior_point.h"

namespace QoMathLA {
namespace qp {

// Each entry is scaled by its own partner, not by the norm of b. For a = (3, 4) and b = (-10, 0.5)
// the ratios are 0.3 and 4, so the result is 4. An empty a gives 0; b needs at least as many
// entries as a.
double relativeInfinityNorm(const Vector<double>& a, const Vector<double>& b)
{
    const int n = a.getSize();
    double r = 0.0;
    for (int i = 0; i < n; ++i) r = std::max(r, std::fabs(a[i]) / std::max(1.0, std::fabs(b[i])));
    return r;
}

static double dot(const Vector<double>& a, const Vector<double>& b)
{
    const int n = a.getSize();
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

// y = A x with the kernel that SparseMatrix * Vector calls (so with the
// same rounding), into y's own storage.
static void product(const SparseMatrix<double>& A, const Vector<double>& x, Vector<double>& y)
{
    // The kernel receives bare pointers without lengths, so the sizes must be checked before the
    // call. y is passed without a stride, so its entries must lie next to each other.
    if (A.cols != x.getSize() || y.getSize() != A.rows) throw xmsg(5, "SparseMatrix * Vector");
    if (A.rows > 0 && A.index.data) SMDVX(A.values.data, A.index.data, x.getData(), &x.stride, y.getData());
}

// Convenience form that allocates its work vectors on each call; a loop can keep one
// ResidualProducts and use the overload below.
void computeResiduals(const SparseMatrix<double>& Q, const Vector<double>& c,
                      const SparseMatrix<double>& C, const SparseMatrix<double>& Ct,
                      const Vector<double>& d, const QpIterate& x, QpResiduals& res, int meq,
                      double& pinf, double& mu, double& dinf, double& P, double& D)
{
    ResidualProducts products(x.w.getSize(), x.lam.getSize());
    computeResiduals(Q, c, C, Ct, d, x, res, meq, products, pinf, mu, dinf, P, D);
}

void computeResiduals(const SparseMatrix<double>& Q, const Vector<double>& c,
                      const SparseMatrix<double>& C, const SparseMatrix<double>& Ct,
                      const Vector<double>& d, const QpIterate& x, QpResiduals& res, int meq,
                      ResidualProducts& products, double& pinf, double& mu, double& dinf, double& P,
                      double& D)
{
    const int n = x.w.getSize();
    const int m = x.lam.getSize();
    const int nineq = m - meq;
    const double* t = x.t.getData();
    const double* lam = x.lam.getData();

    // dual = -(Qw + (C'lam + c)); w'Qw before the dual residual is formed
    product(Q, x.w, products.Qw);
    const double* Qw = products.Qw.getData();
    // Kept because both objectives below need it.
    const double wQw = dot(x.w, products.Qw);
    product(Ct, x.lam, products.Ctlam);
    const double* Ctlam = products.Ctlam.getData();
    double* dual = res.dual.getData();
    for (int j = 0; j < n; ++j) dual[j] = -(Qw[j] + (Ctlam[j] + c[j]));

    // pinf from Cw and d: equality rows in absolute value, inequality rows
    // only where violated; the slacks do not enter.
    product(C, x.w, products.Cw);
    const double* Cw = products.Cw.getData();
    double* primal = res.primal.getData();
    pinf = 0.0;
    for (int i = 0; i < m; ++i) {
        // With d = -20 and Cw = -15 an inequality row is violated by 5, and the scale of 20 makes
        // that 0.25.
        const double v = Cw[i] - d[i];
        const double scale = std::max(1.0, std::fabs(d[i]));
        if (i < meq) pinf = std::max(pinf, std::fabs(v) / scale);
        else if (Cw[i] > d[i]) pinf = std::max(pinf, v / scale);
    }
    for (int i = 0; i < meq; ++i) primal[i] = Cw[i] - d[i];
    // Unlike pinf, this residual includes the slack. Cw = 1, d = 3 and t = 5 leave a residual of
    // 3, although the row is satisfied and adds nothing to pinf.
    for (int i = meq; i < m; ++i) primal[i] = Cw[i] + (t[i - meq] - d[i]);

    double* comp = res.complementarity.getData();
    double sum = 0.0;
    for (int i = 0; i < nineq; ++i) {
        // Stored negated, like the dual residual: t = 2 and lam = 3 give -6.
        comp[i] = (-t[i]) * lam[meq + i];
        sum += comp[i];
    }
    // The minus sign undoes the negation, so mu is the average product of slack and multiplier:
    // entries -6 and -2 give 4.
    mu = -sum / nineq;

    dinf = relativeInfinityNorm(res.dual, c);
    P = dot(c, x.w) + 0.5 * wQw;
    // When the dual and primal residuals are zero, P - D equals the sum of t times lam over the
    // inequality rows, that is nineq * mu, so the gap closes as mu goes to zero.
    D = -0.5 * wQw - dot(d, x.lam);
}

} // namespace qp
} // namespace QoMathLA
