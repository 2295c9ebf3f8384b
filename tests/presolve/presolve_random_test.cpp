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

// What one presolve object gives when it runs again on new numbers must be
// what a fresh object gives on them: whatever it keeps from an earlier run
// (factorizations found independent, scratch space) must not leak into the
// next. Sequences of reruns on random problems: the same problem again, new
// costs, shifted sides and bounds (some infeasible), new values of A and
// the old ones again, a problem of another structure, and back.
void expectSamePresolve(QpPresolve& kept, const QpProblem& p, const char* step)
{
    SCOPED_TRACE(step);
    QpPresolve fresh;
    const QpPresolveResult a = kept.presolve(p), b = fresh.presolve(p);
    ASSERT_EQ(static_cast<int>(a.status), static_cast<int>(b.status)) << fresh.report().summary();
    EXPECT_TRUE(sameProblem(a.reduced, b.reduced)) << "expected the reduced problem of a fresh presolve";
    EXPECT_EQ(kept.rowMap(), fresh.rowMap());
    EXPECT_EQ(kept.columnMap(), fresh.columnMap());
    const QpPresolveReport &ra = kept.report(), &rb = fresh.report();
    EXPECT_EQ(ra.rowsRemoved, rb.rowsRemoved) << "rows removed per rule\n" << rb.summary();
    EXPECT_EQ(ra.columnsRemoved, rb.columnsRemoved) << "columns removed per rule\n" << rb.summary();
    EXPECT_EQ(ra.boundsTightened, rb.boundsTightened);
    EXPECT_EQ(ra.sidesDropped, rb.sidesDropped);
    EXPECT_EQ(ra.passes, rb.passes);
    EXPECT_EQ(ra.finding, rb.finding);
    if (a.status != QpPresolveStatus::Reduced) return;
    // the way back of one point must be the same too
    QpPoint point{std::vector<double>(a.reduced.variables()), std::vector<double>(a.reduced.rows()),
                  std::vector<double>(a.reduced.variables())};
    for (size_t j = 0; j < point.x.size(); ++j) point.x[j] = 0.1 * static_cast<double>(j) - 1.0;
    for (size_t i = 0; i < point.y.size(); ++i) point.y[i] = 0.5 - 0.05 * static_cast<double>(i);
    const QpPoint xa = kept.postsolve(point.x, point.y, point.z), xb = fresh.postsolve(point.x, point.y, point.z);
    EXPECT_EQ(xa.x, xb.x);
    EXPECT_EQ(xa.y, xb.y);
    EXPECT_EQ(xa.z, xb.z);
}

TEST(PresolveRandom, RerunOnNewNumbersEqualsAFreshPresolve)
{
    {
        // Three equality rows, the third the sum of the others; with a new
        // value in the third the rows are independent, and with the old one
        // dependent again, on the same pattern.
        const std::vector<double> P = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const std::vector<double> q = {1, -1, 2, 0.5}, lb = {-5, -5, -5, -5}, ub = {5, 5, 5, 5};
        const QpProblem dependent = denseProblem(3, 4, P, q, {1, 1, 0, 1, 0, 1, 1, 1, 1, 2, 1, 2}, {1, 2, 3},
                                                 {1, 2, 3}, lb, ub);
        const QpProblem independent = denseProblem(3, 4, P, q, {1, 1, 0, 1, 0, 1, 1, 1, 1, 2, 1.5, 2}, {1, 2, 3},
                                                   {1, 2, 3}, lb, ub);
        const QpProblem inconsistent = denseProblem(3, 4, P, q, {1, 1, 0, 1, 0, 1, 1, 1, 1, 2, 1, 2}, {1, 2, 4},
                                                    {1, 2, 4}, lb, ub);
        QpPresolve kept;
        expectSamePresolve(kept, dependent, "dependent rows");
        expectSamePresolve(kept, independent, "independent rows");
        expectSamePresolve(kept, dependent, "dependent rows again");
        expectSamePresolve(kept, independent, "independent rows again");
        expectSamePresolve(kept, inconsistent, "dependent rows with inconsistent sides");
        EXPECT_EQ(kept.report().rowsRemoved[static_cast<int>(PresolveRule::DependentRow)] +
                      (kept.report().infeasibleRule == PresolveRule::DependentRow),
                  1)
            << "expected the third row found dependent\n" << kept.report().summary();
        // The third row twice the first, then not, then again, on one pattern.
        const QpProblem duplicate = denseProblem(3, 4, P, q, {1, 2, 0, 1, 0, 1, 1, 0, 2, 4, 0, 2}, {-1, -2, -3},
                                                 {1, 2, 3}, lb, ub);
        const QpProblem distinct = denseProblem(3, 4, P, q, {1, 2, 0, 1, 0, 1, 1, 0, 2, 4, 0, 2.5}, {-1, -2, -3},
                                                {1, 2, 3}, lb, ub);
        expectSamePresolve(kept, duplicate, "duplicate rows");
        expectSamePresolve(kept, distinct, "distinct rows");
        expectSamePresolve(kept, duplicate, "duplicate rows again");
        EXPECT_EQ(kept.report().rowsRemoved[static_cast<int>(PresolveRule::DuplicateRow)], 1)
            << "expected the third row found a duplicate\n" << kept.report().summary();
    }
    struct Shape {
        int n, m;
    } shapes[] = {{8, 6}, {20, 12}, {40, 30}, {30, 45}};
    unsigned seed = 300;
    for (const Shape& sh : shapes)
        for (int rep = 0; rep < 3; ++rep) {
            const QpProblem p = randomStructuredQp(sh.n, sh.m, seed++);
            SCOPED_TRACE("n " + std::to_string(sh.n) + ", m " + std::to_string(sh.m) + ", seed " +
                         std::to_string(seed - 1));
            std::mt19937 gen(seed);
            std::normal_distribution<double> g;
            QpPresolve kept;
            expectSamePresolve(kept, p, "first run");
            expectSamePresolve(kept, p, "the same problem again");
            QpProblem v = p;
            for (double& e : v.q) e += g(gen);
            expectSamePresolve(kept, v, "new costs");
            for (size_t i = 0; i < v.l.size(); ++i) {
                const double s = 0.1 * g(gen);
                v.l[i] += s;
                v.u[i] += s;
            }
            for (size_t j = 0; j < v.lb.size(); ++j) {
                const double s = 0.1 * g(gen);
                v.lb[j] += s;
                v.ub[j] += s;
            }
            expectSamePresolve(kept, v, "shifted sides and bounds");
            QpProblem w = p;
            for (double& e : w.A.values) e *= 1.0 + 0.01 * g(gen);
            expectSamePresolve(kept, w, "new values of A");
            expectSamePresolve(kept, p, "the first values of A again");
            expectSamePresolve(kept, randomStructuredQp(sh.n, sh.m, seed + 1000), "another problem");
            expectSamePresolve(kept, p, "back to the first problem");
        }
}

} // namespace
