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
#include <vector>

#include "qp/ip_core.h"

namespace QoMathLA {
namespace qp {

namespace {

constexpr double roundoff = 64 * std::numeric_limits<double>::epsilon();

// y = A v and the bound |A| |v| of its rounding, row by row.
void product(const SparseMatrix<double>& A, const double* v, std::vector<double>& y,
             std::vector<double>& bound)
{
    const int* count = A.getIndexData() + 4;
    const int* col = count + A.rows;
    const double* val = A.getValueData();
    y.assign(static_cast<size_t>(A.rows), 0.0);
    bound.assign(static_cast<size_t>(A.rows), 0.0);
    for (int i = 0, k = 0; i < A.rows; ++i) {
        double s = 0.0, b = 0.0;
        for (const int end = k + count[i]; k < end; ++k) {
            const double term = val[k] * v[col[k] - 1];
            s += term;
            b += std::fabs(term);
        }
        y[static_cast<size_t>(i)] = s;
        bound[static_cast<size_t>(i)] = b;
    }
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

    std::vector<double> y(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) y[static_cast<size_t>(i)] = entry(i) / scale;
    std::vector<double> g, bound;
    product(p.Ct, y.data(), g, bound);
    double r = 0.0;
    for (size_t j = 0; j < g.size(); ++j) r = std::max(r, std::max(std::fabs(g[j]), roundoff * bound[j]));
    if (!(-dy >= certificateRadius * std::max(1.0, size) * r)) return false;

    certificate = Vector<double>(m);
    for (int i = 0; i < m; ++i) certificate[i] = y[static_cast<size_t>(i)];
    return true;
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

    std::vector<double> v(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) v[static_cast<size_t>(j)] = c[j] / scale;
    std::vector<double> y, bound;
    double r = 0.0;
    product(p.Q, v.data(), y, bound);
    for (size_t j = 0; j < y.size(); ++j) r = std::max(r, std::max(std::fabs(y[j]), roundoff * bound[j]));
    product(p.C, v.data(), y, bound);
    for (int i = 0; i < p.C.rows; ++i) {
        const double e = i < p.meq ? std::fabs(y[static_cast<size_t>(i)]) : std::max(y[static_cast<size_t>(i)], 0.0);
        r = std::max(r, std::max(e, roundoff * bound[static_cast<size_t>(i)]));
    }
    if (!(-cv >= certificateRadius * std::max(1.0, size) * r)) return false;

    certificate = Vector<double>(n);
    for (int j = 0; j < n; ++j) certificate[j] = v[static_cast<size_t>(j)];
    return true;
}

} // namespace qp
} // namespace QoMathLA
