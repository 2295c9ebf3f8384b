// Random feasible, bounded QPs built to meet every rule (fixed columns,
// singleton, duplicate, empty, dependent and forcing rows, free column
// singletons), of several shapes: solved with the presolve and without it,
// the two optima must agree and the postsolved point must satisfy the
// original problem's optimality conditions.
#include <gtest/gtest.h>

#include <random>

#include "model/qp_problem_form.h"
#include "presolve/presolve_cases.h"
#include "qp/presolve/QpPresolve.h"
#include "support/qp_problem_solve.h"

using namespace QoMathLA;

namespace {

QpProblem randomStructuredQp(int n, int m, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> g;
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    const int nFree = std::max(1, n / 8);  // free column singletons: the last nFree columns
    const int nBox = n - nFree;
    std::vector<double> P(n * n, 0.0), A(m * n, 0.0), q(n), lb(n), ub(n), x0(n);
    // P = B'B + 0.1 I on the boxed columns, nothing on the free ones
    const int r = std::max(1, nBox / 2);
    std::vector<double> B(r * nBox);
    for (double& v : B) v = g(gen);
    for (int i = 0; i < nBox; ++i)
        for (int j = 0; j < nBox; ++j) {
            double s = i == j ? 0.1 : 0.0;
            for (int k = 0; k < r; ++k) s += B[k * nBox + i] * B[k * nBox + j];
            P[i * n + j] = s;
        }
    for (int j = 0; j < n; ++j) {
        q[j] = 3.0 * g(gen);
        x0[j] = g(gen);
        if (j >= nBox) {
            lb[j] = -kInf;
            ub[j] = kInf;
        } else if (uni(gen) < 0.15) {
            lb[j] = ub[j] = x0[j];  // fixed
        } else {
            lb[j] = x0[j] - uni(gen) * 2.0;
            ub[j] = x0[j] + uni(gen) * 2.0;
        }
    }
    std::vector<double> l(m), u(m);
    std::vector<char> forcing(m, 0);
    int freeNext = nBox;
    for (int i = 0; i < m; ++i) {
        const double kind = uni(gen);
        if (i >= 2 && kind < 0.1) {
            // a multiple of an earlier row
            const int k = static_cast<int>(uni(gen) * i);
            const double alpha = uni(gen) < 0.5 ? -2.0 : 3.0;
            for (int j = 0; j < n; ++j) A[i * n + j] = alpha * A[k * n + j];
        } else if (i >= 2 && kind < 0.2) {
            // the sum of two earlier rows (made an equality below when they are)
            for (int j = 0; j < n; ++j) A[i * n + j] = A[(i - 1) * n + j] + A[(i - 2) * n + j];
        } else if (kind < 0.3) {
            A[i * n + static_cast<int>(uni(gen) * nBox)] = g(gen);  // singleton
        } else if (kind < 0.35) {
            // empty row
        } else if (kind < 0.42) {
            // a forcing row: x0 at the bounds that give its lowest activity,
            // its upper side set to that activity below
            forcing[i] = 1;
            for (int t = 0; t < 3; ++t) {
                const int j = static_cast<int>(uni(gen) * nBox);
                A[i * n + j] = g(gen);
                x0[j] = A[i * n + j] > 0 ? lb[j] : ub[j];
            }
        } else {
            for (int j = 0; j < nBox; ++j)
                if (uni(gen) < 0.3) A[i * n + j] = g(gen);
        }
        // at most one row per free column, so that each is a singleton
        if (freeNext < n && kind >= 0.42 && uni(gen) < 0.3) A[i * n + freeNext++] = 1.0 + uni(gen);
    }
    // sides around A x0: equalities, ranges, one-sided rows; ranges for rows
    // with a free column (its cost may push either way)
    for (int i = 0; i < m; ++i) {
        double ax = 0.0;
        bool hasFree = false;
        for (int j = 0; j < n; ++j) {
            ax += A[i * n + j] * x0[j];
            hasFree |= j >= nBox && A[i * n + j] != 0.0;
        }
        const double kind = uni(gen);
        if (forcing[i]) {
            l[i] = -kInf;
            u[i] = ax;
        } else if (kind < 0.3) {
            l[i] = u[i] = ax;
        } else if (kind < 0.6 || hasFree) {
            l[i] = ax - uni(gen);
            u[i] = ax + uni(gen);
        } else if (kind < 0.8) {
            l[i] = -kInf;
            u[i] = ax + uni(gen);
        } else {
            l[i] = ax - uni(gen);
            u[i] = kInf;
        }
    }
    // free columns in no row get one of their own: x_j in a range
    for (int j = freeNext; j < n; ++j) q[j] = 0.0, lb[j] = ub[j] = x0[j];
    return denseProblem(m, n, P, q, A, l, u, lb, ub);
}

TEST(PresolveRandom, SameOptimumWithAndWithoutPresolve)
{
    struct Shape {
        int n, m;
    } shapes[] = {{8, 6}, {20, 12}, {40, 30}, {60, 20}, {30, 45}};
    int solvedBoth = 0;
    unsigned seed = 100;
    for (const Shape& sh : shapes)
        for (int rep = 0; rep < 4; ++rep) {
            const QpProblem p = randomStructuredQp(sh.n, sh.m, seed++);
            SCOPED_TRACE("n " + std::to_string(sh.n) + ", m " + std::to_string(sh.m) + ", seed " +
                         std::to_string(seed - 1));
            QpPresolve presolve;
            const QpPresolveResult r = presolve.presolve(p);
            ASSERT_NE(static_cast<int>(r.status), static_cast<int>(QpPresolveStatus::Infeasible))
                << "the problem is feasible by construction\n" << presolve.report().summary();
            QpPoint reduced{std::vector<double>(r.reduced.variables()), std::vector<double>(r.reduced.rows()),
                            std::vector<double>(r.reduced.variables())};
            if (r.status == QpPresolveStatus::Reduced) {
                const SolvedPoint s = solveQpProblem(r.reduced);
                ASSERT_LT(s.status, 1) << "the reduced problem was not solved\n" << presolve.report().summary();
                reduced = s.point;
            }
            const QpPoint full = presolve.postsolve(reduced.x, reduced.y, reduced.z);
            const KktMeasures k = kktMeasures(p, full);
            EXPECT_LT(k.worst(), 1e-7) << k.text() << "\n" << presolve.report().summary();
            const SolvedPoint plain = solveQpProblem(p);
            if (plain.status < 1) {
                ++solvedBoth;
                const double a = qoio::evaluateObjective(p, full.x), b = qoio::evaluateObjective(p, plain.point.x);
                EXPECT_NEAR(a, b, 1e-6 * std::max(1.0, std::fabs(b))) << "optimum with presolve vs without";
            }
        }
    EXPECT_GT(solvedBoth, 0) << "no problem was solved without presolve to compare with";
}

} // namespace
