// Certificates of primal and dual infeasibility, tested on a candidate
// vector of the iteration (an iterate or a direction).
//
// Primal: y with y_ineq >= 0 and d'y < 0. For every w with C_eq w = d_eq and
// C_ineq w <= d_ineq, y'Cw <= d'y, so (C'y)'w <= d'y < 0 and
// ||w||_1 >= |d'y| / ||C'y||_inf: no feasible point lies closer than that.
//
// Dual: v with c'v < 0. For every dual feasible (w, lam), Qw + c + C'lam = 0
// with lam_ineq >= 0 gives |c'v| = (Qv)'w + (Cv)'lam <= r (||w||_1 +
// ||lam||_1), where r is the largest of |Qv|, |C_eq v| and the positive part
// of C_ineq v: no dual feasible point lies closer than |c'v| / r.
//
// A candidate is accepted when that distance is certificateRadius times the
// current iterate's size or more. Every residual is floored at a bound of
// its rounding error, so an exactly cancelling sum cannot give a radius that
// the arithmetic does not support.
#include <algorithm>
#include <cmath>
#include <limits>

#include "qp/ip_core.h"

namespace QoMathLA {
namespace qp {

namespace {

constexpr double roundoff = 64 * std::numeric_limits<double>::epsilon();

// The largest over the rows i of A of max(|(A v)_i|, roundoff (|A| |v|)_i),
// where rows below `signedFrom` count with |.| and the others with their
// positive part only.
double largestResidual(const SparseMatrix<double>& A, const double* v, int signedFrom)
{
    const int* count = A.getIndexData() + 4;
    const int* col = count + A.rows;
    const double* val = A.getValueData();
    double r = 0.0;
    for (int i = 0, k = 0; i < A.rows; ++i) {
        double s = 0.0, b = 0.0;
        for (const int end = k + count[i]; k < end; ++k) {
            const double term = val[k] * v[col[k] - 1];
            s += term;
            b += std::fabs(term);
        }
        const double e = i < signedFrom ? std::fabs(s) : std::max(s, 0.0);
        r = std::max(r, std::max(e, roundoff * b));
    }
    return r;
}

// v sized n (its storage kept when it has that size already).
void sizeTo(Vector<double>& v, int n)
{
    if (v.getSize() != n) v = Vector<double>(n);
}

} // namespace

bool primalInfeasibilityCertificate(const CoreProblem& p, const Vector<double>& candidate,
                                    double size, Vector<double>& certificate)
{
    const int m = p.C.rows;
    const double* c = candidate.getData();
    auto entry = [&](int i) { return i < p.meq ? c[i] : std::max(c[i], 0.0); };
    // The cheap tests first, without a copy: finite, not zero, d'y < 0.
    double scale = 0.0, dy = 0.0, dyBound = 0.0;
    for (int i = 0; i < m; ++i) {
        const double v = entry(i);
        if (!std::isfinite(v)) return false;
        scale = std::max(scale, std::fabs(v));
        dy += p.d[i] * v;
        dyBound += std::fabs(p.d[i] * v);
    }
    if (scale == 0.0 || !(dy < -roundoff * dyBound)) return false;
    dy /= scale;

    // the candidate, scaled, is built in `certificate` itself
    sizeTo(certificate, m);
    double* y = certificate.getData();
    for (int i = 0; i < m; ++i) y[i] = entry(i) / scale;
    const double r = largestResidual(p.Ct, y, p.Ct.rows);
    return -dy >= certificateRadius * std::max(1.0, size) * r;
}

bool dualInfeasibilityCertificate(const CoreProblem& p, const Vector<double>& candidate,
                                  double size, Vector<double>& certificate)
{
    const int n = p.C.cols;
    const double* c = candidate.getData();
    double scale = 0.0, cv = 0.0, cvBound = 0.0;
    for (int j = 0; j < n; ++j) {
        if (!std::isfinite(c[j])) return false;
        scale = std::max(scale, std::fabs(c[j]));
        cv += p.c[j] * c[j];
        cvBound += std::fabs(p.c[j] * c[j]);
    }
    if (scale == 0.0 || !(cv < -roundoff * cvBound)) return false;
    cv /= scale;

    sizeTo(certificate, n);
    double* v = certificate.getData();
    for (int j = 0; j < n; ++j) v[j] = c[j] / scale;
    double r = largestResidual(p.Q, v, p.Q.rows);
    r = std::max(r, largestResidual(p.C, v, p.meq));
    return -cv >= certificateRadius * std::max(1.0, size) * r;
}

} // namespace qp
} // namespace QoMathLA
