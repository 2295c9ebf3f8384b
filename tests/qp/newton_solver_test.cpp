// NewtonSolver: the unsymmetric Newton system [Q C'; -C diag(g)] solved
// through its quasi-definite form with the bounds eliminated, judged against
// a dense solve of the unsymmetric system itself; new values on the same
// pattern; and a constraint row over all variables that must not fill.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "containers/xmsg.h"
#include "qp/newton_solver.h"
#include "qp_problems.h"

using namespace QoMathLA;
using namespace QoMathLA::qp;

namespace {

const double eps = std::numeric_limits<double>::epsilon();

// The unsymmetric matrix, dense, row-major, order n + m.
std::vector<double> unsymmetric(const DenseQp& p, const std::vector<double>& g)
{
    const int N = p.n + p.m;
    std::vector<double> a(static_cast<size_t>(N) * N, 0.0);
    for (int i = 0; i < p.n; ++i)
        for (int j = 0; j < p.n; ++j) a[i * N + j] = p.Q[i * p.n + j];
    for (int r = 0; r < p.m; ++r) {
        for (int j = 0; j < p.n; ++j) {
            a[j * N + p.n + r] = p.C[r * p.n + j];
            a[(p.n + r) * N + j] = -p.C[r * p.n + j];
        }
        a[(p.n + r) * N + p.n + r] = g[r];
    }
    return a;
}

// ||b - A x||_inf / (||A||_inf ||x||_inf + ||b||_inf).
double backwardError(const std::vector<double>& a, const std::vector<double>& x,
                     const std::vector<double>& b)
{
    const int N = static_cast<int>(b.size());
    double r = 0.0, an = 0.0, xn = 0.0, bn = 0.0;
    for (int i = 0; i < N; ++i) {
        double s = b[i], row = 0.0;
        for (int j = 0; j < N; ++j) {
            s -= a[i * N + j] * x[j];
            row += std::fabs(a[i * N + j]);
        }
        r = std::max(r, std::fabs(s));
        an = std::max(an, row);
        xn = std::max(xn, std::fabs(x[i]));
        bn = std::max(bn, std::fabs(b[i]));
    }
    return r / (an * xn + bn);
}

std::vector<double> denseSolve(std::vector<double> a, std::vector<double> b)
{
    const int n = static_cast<int>(b.size());
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int i = c + 1; i < n; ++i)
            if (std::fabs(a[i * n + c]) > std::fabs(a[p * n + c])) p = i;
        for (int j = 0; j < n; ++j) std::swap(a[c * n + j], a[p * n + j]);
        std::swap(b[c], b[p]);
        for (int i = c + 1; i < n; ++i) {
            const double l = a[i * n + c] / a[c * n + c];
            for (int j = c; j < n; ++j) a[i * n + j] -= l * a[c * n + j];
            b[i] -= l * b[c];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        for (int j = i + 1; j < n; ++j) b[i] -= a[i * n + j] * b[j];
        b[i] /= a[i * n + i];
    }
    return b;
}

struct Case {
    int n, meq, general;
    double gLog;  // g spread over 10^-gLog .. 10^gLog
};

// Random QPs of several shapes (equalities, general rows, the box as bound
// rows), at the start (g = 1) and with g spread as late iterations have it:
// each direction has the backward error of a stable solve on the
// unsymmetric system, and on a well-conditioned one it is the dense solution.
TEST(NewtonSolver, SolvesTheUnsymmetricSystem)
{
    const Case cases[] = {{8, 2, 3, 0.0}, {20, 5, 10, 4.0}, {30, 0, 25, 10.0}, {25, 10, 0, 10.0}};
    unsigned seed = 3;
    for (const Case& k : cases) {
        const DenseQp p = randomQp(k.n, k.meq, k.general, k.n / 2, 0.4, ++seed);
        SparseQp s(p);
        const SparseMatrix<double> Ct = s.C.transpose();
        NewtonSolver solver(s.Q, s.C, Ct, p.meq);
        int bounds = 0;  // inequality rows with at most one entry
        for (int r = p.meq; r < p.m; ++r) {
            int entries = 0;
            for (int j = 0; j < p.n; ++j) entries += p.C[r * p.n + j] != 0.0;
            bounds += entries <= 1;
        }
        EXPECT_GE(bounds, 2 * p.n) << "the box rows are bounds";
        EXPECT_EQ(solver.eliminatedRows(), bounds) << "every bound row is eliminated";
        EXPECT_EQ(solver.reducedOrder(), p.n + p.m - bounds);
        solver.analyse();
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> u(-k.gLog, k.gLog), v(-1.0, 1.0);
        for (int round = 0; round < 3; ++round) {
            std::vector<double> g(p.m, 0.0);
            Vector<double> gIneq(p.m - p.meq);
            for (int i = p.meq; i < p.m; ++i) gIneq[i - p.meq] = g[i] = std::pow(10.0, u(gen));
            solver.factorize(gIneq);
            const int N = p.n + p.m;
            std::vector<double> b(N);
            Vector<double> rhs(N);
            for (int i = 0; i < N; ++i) rhs[i] = b[i] = v(gen);
            solver.solve(rhs);
            std::vector<double> x(N);
            for (int i = 0; i < N; ++i) x[i] = rhs[i];
            const std::vector<double> a = unsymmetric(p, g);
            EXPECT_LE(backwardError(a, x, b), N * eps)
                << "n " << p.n << " spread 1e" << k.gLog << " round " << round;
            if (k.gLog == 0.0) {
                const std::vector<double> ref = denseSolve(a, b);
                for (int i = 0; i < N; ++i)
                    EXPECT_NEAR(x[i], ref[i], 1e-10 * (1.0 + std::fabs(ref[i]))) << "entry " << i;
            }
        }
    }
}

// New values of Q and C on the same pattern keep the analysis and give the
// new system's solution; another pattern is refused.
TEST(NewtonSolver, NewValuesOnTheSamePattern)
{
    const DenseQp p = randomQp(12, 3, 6, 6, 0.5, 41);
    DenseQp q = p;
    for (double& e : q.Q) e *= 2.0;
    for (double& e : q.C) e *= -0.5;
    SparseQp s(p), t(q);
    NewtonSolver solver(s.Q, s.C, s.C.transpose(), p.meq);
    solver.analyse();
    solver.updateValues(t.Q, t.C, t.C.transpose());
    EXPECT_TRUE(solver.analysed()) << "the analysis is kept";
    Vector<double> gIneq(p.m - p.meq);
    std::vector<double> g(p.m, 0.0);
    for (int i = p.meq; i < p.m; ++i) gIneq[i - p.meq] = g[i] = 0.5 + i % 3;
    solver.factorize(gIneq);
    const int N = p.n + p.m;
    Vector<double> rhs(N);
    std::vector<double> b(N);
    for (int i = 0; i < N; ++i) rhs[i] = b[i] = std::cos(1.0 + i);
    solver.solve(rhs);
    std::vector<double> x(N);
    for (int i = 0; i < N; ++i) x[i] = rhs[i];
    EXPECT_LE(backwardError(unsymmetric(q, g), x, b), N * eps) << "the new values are solved";

    DenseQp other = p;
    other.a(0, 0) = other.a(0, 0) == 0.0 ? 1.0 : 0.0;  // one entry more or less
    SparseQp o(other);
    EXPECT_THROW(solver.updateValues(o.Q, o.C, o.C.transpose()), xmsg);
}

// A right-hand side with a NaN (or an infinity) has no accurate direction:
// the first solve after a factorization refuses it, a later one reports
// the worst backward error instead of measuring only the finite rows.
TEST(NewtonSolver, NonFiniteRightHandSideIsNeverAccurate)
{
    const DenseQp p = randomQp(10, 2, 4, 5, 0.5, 17);
    SparseQp s(p);
    NewtonSolver solver(s.Q, s.C, s.C.transpose(), p.meq);
    solver.analyse();
    Vector<double> gIneq(p.m - p.meq);
    gIneq.fill(1.0);
    const int N = p.n + p.m;
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity()};
    for (double value : bad) {
        for (int where : {0, N - 1}) {  // a primal row, a constraint row
            solver.factorize(gIneq);
            Vector<double> rhs(N);
            for (int i = 0; i < N; ++i) rhs[i] = std::sin(1.0 + i);
            rhs[where] = value;
            Vector<double> first = rhs;
            EXPECT_THROW(solver.solve(first), xmsg) << "value " << value << " in row " << where;
            solver.factorize(gIneq);
            Vector<double> good(N);
            for (int i = 0; i < N; ++i) good[i] = std::sin(1.0 + i);
            solver.solve(good);
            EXPECT_LE(solver.normwiseBackwardError(), N * eps);
            solver.solve(rhs);
            EXPECT_FALSE(solver.backwardError() <= 1.0)
                << "value " << value << " in row " << where << ": backward error "
                << solver.backwardError() << ", expected the worst";
            EXPECT_FALSE(solver.normwiseBackwardError() <= 1.0);
        }
    }
}

// min sum 1/2 x^2 - x subject to sum x <= 100, x >= 0: the row over all
// variables goes last in the order, and the problem solves at n = 1e5 with
// x_j = 100 / n (the multiplier of the row is 1 - 100 / n).
TEST(NewtonSolver, ConstraintRowOverAllVariablesDoesNotFill)
{
    const int n = 100000;
    std::vector<int> ri, ci;
    std::vector<double> v;
    for (int j = 0; j < n; ++j) {
        ri.push_back(0);
        ci.push_back(j);
        v.push_back(1.0);
    }
    for (int j = 0; j < n; ++j) {
        ri.push_back(1 + j);
        ci.push_back(j);
        v.push_back(-1.0);
    }
    SparseMatrix<double> C =
        SparseMatrix<double>::fromTriplets(n + 1, n, static_cast<int>(v.size()), ri.data(), ci.data(), v.data());
    std::vector<int> qi(n);
    std::vector<double> qv(n, 1.0);
    for (int j = 0; j < n; ++j) qi[j] = j;
    SparseMatrix<double> Q = SparseMatrix<double>::fromTriplets(n, n, n, qi.data(), qi.data(), qv.data());
    Vector<double> c(n), d(n + 1), x, lambda;
    c.fill(-1.0);
    d.fill(0.0);
    d[0] = 100.0;
    int iterations = 0, status = 0;
    QoQuadraticProgram::doqp(Q, c, C, d, x, lambda, 0, 0, iterations, status);
    EXPECT_LT(status, 1) << "a usable solution";
    ASSERT_EQ(x.getSize(), n);
    double worst = 0.0, sum = 0.0;
    for (int j = 0; j < n; ++j) {
        worst = std::max(worst, std::fabs(x[j] - 100.0 / n));
        sum += x[j];
    }
    // To the solver's tolerances on the scaled problem (objective divided by
    // sum |c| = n, rows by 2000).
    EXPECT_LE(worst, 1e-6) << "x_j = 100 / n = 1e-3";
    EXPECT_NEAR(sum, 100.0, 1e-4) << "the row is active";
    EXPECT_NEAR(lambda[0], 1.0 - 100.0 / n, 1e-4) << "its multiplier";
}

} // namespace
