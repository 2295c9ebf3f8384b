// QpSolver's result in the problem's own units: multipliers, objective,
// residuals, duality gap, and the certificates checked once more on the
// caller's data.
#include <algorithm>
#include <cmath>
#include <limits>

#include "qp/QpSolver.h"
#include "qp/qp_solver_form.h"

namespace QoMathLA {
namespace qp {

namespace {

// About 1.4e-14, applied to sums of absolute values: a total smaller than this share of its terms
// is taken as rounding noise.
constexpr double roundoff = 64 * std::numeric_limits<double>::epsilon();
// How many times the size of the current point a certificate must rule out before it is accepted.
constexpr double problemUnitsRadius = 1e3;

// y += P x (P given by its upper triangle), with |P| |x| in bound.
void symmetricProduct(const CscMatrix& P, const std::vector<double>& x, std::vector<double>& y,
                      std::vector<double>& bound)
{
    // Off-diagonal entries act twice, diagonal ones once. With P01 = 2 and x = (1, 3), y0 gains 6
    // and y1 gains 2. Both outputs are added to, so the caller sizes and initialises them.
    for (int j = 0; j < P.cols; ++j)
        for (int e = P.colStart[static_cast<size_t>(j)]; e < P.colStart[static_cast<size_t>(j) + 1]; ++e) {
            const size_t i = static_cast<size_t>(P.rowIndex[static_cast<size_t>(e)]);
            const double v = P.values[static_cast<size_t>(e)];
            y[i] += v * x[static_cast<size_t>(j)];
            bound[i] += std::fabs(v * x[static_cast<size_t>(j)]);
            if (i != static_cast<size_t>(j)) {
                y[static_cast<size_t>(j)] += v * x[i];
                bound[static_cast<size_t>(j)] += std::fabs(v * x[i]);
            }
        }
}

// y += A x and y += A'v (transposed), with the bounds of their rounding.
void product(const CscMatrix& A, const std::vector<double>& x, std::vector<double>& y,
             std::vector<double>& bound)
{
    // bound shows how much cancelled: terms 1e9 and -1e9 leave 0 in y but 2e9 in bound.
    for (int j = 0; j < A.cols; ++j)
        for (int e = A.colStart[static_cast<size_t>(j)]; e < A.colStart[static_cast<size_t>(j) + 1]; ++e) {
            const size_t i = static_cast<size_t>(A.rowIndex[static_cast<size_t>(e)]);
            const double t = A.values[static_cast<size_t>(e)] * x[static_cast<size_t>(j)];
            y[i] += t;
            bound[i] += std::fabs(t);
        }
}
void transposedProduct(const CscMatrix& A, const std::vector<double>& v, std::vector<double>& y,
                       std::vector<double>& bound)
{
    // Each column of A contributes to one entry of y. The callers use the adding to start from a
    // vector that already holds the other terms.
    for (int j = 0; j < A.cols; ++j)
        for (int e = A.colStart[static_cast<size_t>(j)]; e < A.colStart[static_cast<size_t>(j) + 1]; ++e) {
            const double t = A.values[static_cast<size_t>(e)] * v[static_cast<size_t>(A.rowIndex[static_cast<size_t>(e)])];
            y[static_cast<size_t>(j)] += t;
            bound[static_cast<size_t>(j)] += std::fabs(t);
        }
}

// The support term u y+ - l y- of one multiplier (0 where it is 0).
double support(double y, double lo, double up)
{
    // Testing the sign first keeps an infinite limit away from a zero multiplier, whose product
    // would be NaN. y = 2 with up = 3 gives 6; y = -2 with lo = 1 gives -2.
    if (y > 0) return y * up;
    if (y < 0) return y * lo;
    return 0.0;
}

double largest(const std::vector<double>& v)
{
    double a = 0.0;
    for (double e : v) a = std::max(a, std::fabs(e));
    return a;
}

double oneNorm(const std::vector<double>& v)
{
    double a = 0.0;
    for (double e : v) a += std::fabs(e);
    return a;
}

} // namespace

void problemMultipliers(const QpForm& f, const Vector<double>& lam, int m, int n,
                        std::vector<double>& y, std::vector<double>& z)
{
    // The form divides the objective by s and the rows by 2000, so its stationarity condition
    // holds in the problem's units with y = lam * s / 2000. For s = 7, lam = 2000 stands for 7.
    const double unscale = f.objectiveScale / QpForm::constraintScale;
    y.assign(static_cast<size_t>(m), 0.0);
    z.assign(static_cast<size_t>(n), 0.0);
    for (size_t k = 0; k < f.rows.size(); ++k) {
        const FormRow& r = f.rows[k];
        // The sign folds two form rows into one multiplier: positive pushes against the upper
        // side, negative against the lower. A lower side with an unscaled multiplier of 3 adds -3.
        const double v = r.sign * lam[static_cast<int>(k)] * unscale;
        if (r.kind == FormRow::row) y[static_cast<size_t>(r.index)] += v;
        if (r.kind == FormRow::bound) z[static_cast<size_t>(r.index)] += v;
    }
}

void problemMeasures(const QpProblem& p, double infinity, QpResult& r)
{
    MeasureScratch scratch;
    problemMeasures(p, infinity, r, scratch);
}

// r.x, r.y and r.z must already have n, m and n entries. The scratch vectors are reset on entry,
// so nothing carries over from the result measured before.
void problemMeasures(const QpProblem& p, double infinity, QpResult& r, MeasureScratch& scratch)
{
    const size_t n = static_cast<size_t>(p.variables()), m = static_cast<size_t>(p.rows());
    std::vector<double>& Px = scratch.Px;
    std::vector<double>& bound = scratch.bound;
    std::vector<double>& Ax = scratch.Ax;
    std::vector<double>& rowBound = scratch.rowBound;
    Px.assign(n, 0.0);
    bound.assign(n, 0.0);
    Ax.assign(m, 0.0);
    rowBound.assign(m, 0.0);
    symmetricProduct(p.P, r.x, Px, bound);
    product(p.A, r.x, Ax, rowBound);
    double xPx = 0.0, qx = 0.0;
    for (size_t j = 0; j < n; ++j) {
        xPx += r.x[j] * Px[j];
        qx += p.q[j] * r.x[j];
    }
    // For one variable with P = 3, q = -1 and x = 2, xPx is 12 and the objective is 6 - 2 + c0.
    r.objective = 0.5 * xPx + qx + p.c0;

    // A side at or beyond infinity cannot be violated. v = 5 against an upper limit of 4 gives 1,
    // and a value within its limits gives 0.
    auto violation = [&](double v, double lo, double up) {
        double e = 0.0;
        if (lo > -infinity) e = std::max(e, lo - v);
        if (up < infinity) e = std::max(e, v - up);
        return e;
    };
    // Minimising x^2 / 2 with x >= 1 gives x = 1 and z = -1: the dual objective is -0.5 - (-1 * 1)
    // = 0.5, equal to the primal one, so the gap is 0.
    double primal = 0.0, dualObjective = -0.5 * xPx + p.c0;
    for (size_t i = 0; i < m; ++i) {
        primal = std::max(primal, violation(Ax[i], p.l[i], p.u[i]));
        dualObjective -= support(r.y[i], p.l[i], p.u[i]);
    }
    for (size_t j = 0; j < n; ++j) {
        primal = std::max(primal, violation(r.x[j], p.lb[j], p.ub[j]));
        dualObjective -= support(r.z[j], p.lb[j], p.ub[j]);
    }
    r.primalResidual = primal;

    // Collects P x + q + z + A'y, which vanishes at a stationary point; its largest entry is the
    // dual residual.
    std::vector<double>& g = scratch.g;
    g = Px;
    for (size_t j = 0; j < n; ++j) g[j] += p.q[j] + r.z[j];
    transposedProduct(p.A, r.y, g, bound);
    r.dualResidual = largest(g);
    r.dualityGap = std::fabs(r.objective - dualObjective);
}

// Looks for multipliers with A'y + z near zero and a negative support sum h, which no feasible x
// allows. A row x >= 2 with the bound x <= 1 gives y = -1, z = 1: h = -2 + 1 = -1 while A'y + z =
// 0. The certificate fields of r are written only after every test has passed.
bool primalCertificate(const QpProblem& p, const QpForm& f, const Vector<double>& formCertificate,
                       double infinity, QpResult& r)
{
    const size_t n = static_cast<size_t>(p.variables()), m = static_cast<size_t>(p.rows());
    std::vector<double> y(m, 0.0), z(n, 0.0);
    for (size_t k = 0; k < f.rows.size(); ++k) {
        const FormRow& row = f.rows[k];
        const double v = row.sign * formCertificate[static_cast<int>(k)];
        if (row.kind == FormRow::row) y[static_cast<size_t>(row.index)] += v;
        if (row.kind == FormRow::bound) z[static_cast<size_t>(row.index)] += v;
    }
    // Dividing by the largest entry also cancels the form's common row factor, so the multipliers
    // need no unscaling here.
    const double scale = std::max(largest(y), largest(z));
    if (!(scale > 0.0)) return false;
    double h = 0.0, hBound = 0.0;
    for (size_t i = 0; i < m; ++i) {
        y[i] /= scale;
        // a side without a limit cannot carry a multiplier
        if ((y[i] > 0 && p.u[i] >= infinity) || (y[i] < 0 && p.l[i] <= -infinity)) return false;
        h += support(y[i], p.l[i], p.u[i]);
        hBound += std::fabs(support(y[i], p.l[i], p.u[i]));
    }
    for (size_t j = 0; j < n; ++j) {
        z[j] /= scale;
        if ((z[j] > 0 && p.ub[j] >= infinity) || (z[j] < 0 && p.lb[j] <= -infinity)) return false;
        h += support(z[j], p.lb[j], p.ub[j]);
        hBound += std::fabs(support(z[j], p.lb[j], p.ub[j]));
    }
    // h must be negative by more than rounding could cause: terms of size 1e6 on both sides give
    // hBound = 2e6 and ask for h below about -2.8e-8. Written as a negation, so that a NaN is
    // refused as well.
    if (!(h < -roundoff * hBound)) return false;
    // g starts as z, so that the product turns it into z + A'y, and bound starts as |z| to match.
    std::vector<double> g(z), bound(n);
    for (size_t j = 0; j < n; ++j) bound[j] = std::fabs(z[j]);
    transposedProduct(p.A, y, g, bound);
    double e = 0.0;
    // Even an exact zero in g counts as its rounding bound, so cancellation alone cannot make a
    // certificate look perfect.
    for (size_t j = 0; j < n; ++j) e = std::max(e, std::max(std::fabs(g[j]), roundoff * bound[j]));
    // A feasible x would need g'x <= h, hence a 1-norm of at least -h / e. With h = -1 and a
    // current point of 1-norm 5, e may be at most 1 / (1000 * 5) = 2e-4.
    if (!(-h >= problemUnitsRadius * std::max(1.0, oneNorm(r.x)) * e)) return false;
    r.certificateY = y;
    r.certificateZ = z;
    return true;
}

// Looks for a direction v along which the objective falls without end: P v near zero, q'v
// negative, and no finite side crossed. Minimising -x with x >= 0 accepts v = 1, where qv = -1 and
// e = 0.
bool dualCertificate(const QpProblem& p, const Vector<double>& formCertificate, double infinity,
                     QpResult& r)
{
    const size_t n = static_cast<size_t>(p.variables()), m = static_cast<size_t>(p.rows());
    std::vector<double> v(n);
    // The form scales the objective and the rows but not the variables, so the direction carries
    // over entry by entry.
    for (size_t j = 0; j < n; ++j) v[j] = formCertificate[static_cast<int>(j)];
    const double scale = largest(v);
    if (!(scale > 0.0)) return false;
    double qv = 0.0, qvBound = 0.0;
    for (size_t j = 0; j < n; ++j) {
        v[j] /= scale;
        qv += p.q[j] * v[j];
        qvBound += std::fabs(p.q[j] * v[j]);
    }
    // The descent has to exceed the rounding of its own sum; a NaN fails this test too.
    if (!(qv < -roundoff * qvBound)) return false;
    std::vector<double> Pv(n, 0.0), bound(n, 0.0), Av(m, 0.0), rowBound(m, 0.0);
    symmetricProduct(p.P, v, Pv, bound);
    product(p.A, v, Av, rowBound);
    // The direction must keep every finite side: A v <= 0 where u is
    // finite, >= 0 where l is, and likewise v against the bounds.
    auto outward = [&](double t, double lo, double up) {
        // The amount by which a step along the direction moves towards a finite side. With both
        // sides finite it is |t|, with none it is 0; t = 0.2 counts only when there is an upper
        // limit.
        double e = 0.0;
        if (up < infinity) e = std::max(e, t);
        if (lo > -infinity) e = std::max(e, -t);
        return e;
    };
    // Curvature, movement against the limits and rounding bounds share one worst value, so a
    // single large term is enough to refuse the direction.
    double e = 0.0;
    for (size_t j = 0; j < n; ++j) {
        e = std::max(e, std::max(std::fabs(Pv[j]), roundoff * bound[j]));
        e = std::max(e, outward(v[j], p.lb[j], p.ub[j]));
    }
    for (size_t i = 0; i < m; ++i)
        e = std::max(e, std::max(outward(Av[i], p.l[i], p.u[i]), roundoff * rowBound[i]));
    // Mirrors the primal test with the size of the multipliers in place of the point, so r.y and
    // r.z must hold the current result before the call.
    const double size = std::max(oneNorm(r.y) + oneNorm(r.z), 1.0);
    if (!(-qv >= problemUnitsRadius * size * e)) return false;
    r.certificateX = v;
    return true;
}

} // namespace qp
} // namespace QoMathLA
