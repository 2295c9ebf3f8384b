// The equality-QP solver: random problems of several shapes judged by their
// residuals relative to size and machine precision, singular KKT matrices
// with and without a solution, and the equality-only problem of the shared
// set that doqp cannot take (HS51, from tests/data).
#include <gtest/gtest.h>

#include <cfloat>
#include <random>
#include <stdexcept>

#include "model/qp_problem_form.h"
#include "io/qps_reader.h"
#include "presolve/presolve_cases.h"
#include "qp/presolve/equality_qp.h"

using namespace QoMathLA;

namespace {

// P = B'B (rank r) plus the identity scaled by shift; A random m x n.
QpProblem randomEqualityQp(int n, int m, int r, double shift, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> g;
    std::vector<double> B(r * n), P(n * n, 0.0), A(m * n), q(n), b(m);
    for (double& v : B) v = g(gen);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = i == j ? shift : 0.0;
            for (int k = 0; k < r; ++k) s += B[k * n + i] * B[k * n + j];
            P[i * n + j] = s;
        }
    for (double& v : A) v = g(gen);
    for (double& v : q) v = g(gen);
    for (double& v : b) v = g(gen);
    return denseProblem(m, n, P, q, A, b, b, std::vector<double>(n, -kInf), std::vector<double>(n, kInf));
}

// |P x + q + A'y|_inf / (n eps (|P| |x| + |q| + |A| |y|)) and
// |A x - b|_inf / (n eps (|A| |x| + |b|)), infinity norms.
void residualRatios(const QpProblem& p, const EqualityQpSolution& s, double& dual, double& primal)
{
    const int n = p.variables(), m = p.rows();
    std::vector<double> g(p.q), ax(m, 0.0), rowSize(m, 0.0), colSize(n, 0.0);
    double pNorm = 0.0, aNorm = 0.0, xNorm = 0.0, yNorm = 0.0, qNorm = 0.0, bNorm = 0.0;
    for (int j = 0; j < n; ++j)
        for (int k = p.P.colStart[j]; k < p.P.colStart[j + 1]; ++k) {
            const int i = p.P.rowIndex[k];
            g[i] += p.P.values[k] * s.x[j];
            colSize[i] += std::fabs(p.P.values[k]);
            if (i != j) {
                g[j] += p.P.values[k] * s.x[i];
                colSize[j] += std::fabs(p.P.values[k]);
            }
        }
    for (double v : colSize) pNorm = std::max(pNorm, v);
    std::fill(colSize.begin(), colSize.end(), 0.0);
    for (int j = 0; j < n; ++j)
        for (int k = p.A.colStart[j]; k < p.A.colStart[j + 1]; ++k) {
            const int i = p.A.rowIndex[k];
            g[j] += p.A.values[k] * s.y[i];
            ax[i] += p.A.values[k] * s.x[j];
            rowSize[i] += std::fabs(p.A.values[k]);
        }
    for (double v : rowSize) aNorm = std::max(aNorm, v);
    for (double v : s.x) xNorm = std::max(xNorm, std::fabs(v));
    for (double v : s.y) yNorm = std::max(yNorm, std::fabs(v));
    for (double v : p.q) qNorm = std::max(qNorm, std::fabs(v));
    for (double v : p.u) bNorm = std::max(bNorm, std::fabs(v));
    dual = primal = 0.0;
    for (double v : g) dual = std::max(dual, std::fabs(v));
    for (int i = 0; i < m; ++i) primal = std::max(primal, std::fabs(ax[i] - p.u[i]));
    const double nn = std::max(n + m, 1);
    dual /= nn * DBL_EPSILON * (pNorm * xNorm + qNorm + aNorm * yNorm) + DBL_MIN;
    primal /= nn * DBL_EPSILON * (aNorm * xNorm + bNorm) + DBL_MIN;
}

TEST(EqualityQp, RandomProblemsOfSeveralShapesSolveToRoundingLevel)
{
    struct Shape {
        int n, m, rank;
        double shift;
    };
    // positive definite P; P singular but definite on the null space of A;
    // no rows; as many rows as columns (P = 0)
    const Shape shapes[] = {{5, 2, 5, 0.1}, {40, 10, 40, 1.0}, {200, 60, 150, 0.0}, {30, 0, 30, 0.5},
                            {25, 25, 0, 0.0}, {120, 100, 30, 0.0}};
    unsigned seed = 11;
    for (const Shape& sh : shapes) {
        SCOPED_TRACE("n " + std::to_string(sh.n) + ", m " + std::to_string(sh.m) + ", rank " + std::to_string(sh.rank));
        const QpProblem p = randomEqualityQp(sh.n, sh.m, sh.rank, sh.shift, seed++);
        ASSERT_TRUE(isEqualityQp(p));
        const EqualityQpSolution s = solveEqualityQp(p);
        ASSERT_TRUE(s.solved) << s.message;
        double dual, primal;
        residualRatios(p, s, dual, primal);
        EXPECT_LT(dual, 100.0) << "stationarity residual relative to n eps sizes";
        EXPECT_LT(primal, 100.0) << "row residual relative to n eps sizes";
        for (double z : s.z) EXPECT_EQ(z, 0.0);
    }
}

TEST(EqualityQp, DependentConsistentRowsAreSolvedThroughTheRegularization)
{
    QpProblem p = randomEqualityQp(30, 10, 30, 1.0, 5);
    // row 9 := row 0 + row 1, with the matching side: the KKT matrix is singular
    std::vector<double> A(10 * 30, 0.0);
    for (int j = 0; j < 30; ++j)
        for (int k = p.A.colStart[j]; k < p.A.colStart[j + 1]; ++k) A[p.A.rowIndex[k] * 30 + j] = p.A.values[k];
    for (int j = 0; j < 30; ++j) A[9 * 30 + j] = A[j] + A[30 + j];
    std::vector<double> b(p.u);
    b[9] = b[0] + b[1];
    std::vector<double> P(30 * 30, 0.0);
    for (int j = 0; j < 30; ++j)
        for (int k = p.P.colStart[j]; k < p.P.colStart[j + 1]; ++k)
            P[p.P.rowIndex[k] * 30 + j] = P[j * 30 + p.P.rowIndex[k]] = p.P.values[k];
    p = denseProblem(10, 30, P, p.q, A, b, b, p.lb, p.ub);
    const EqualityQpSolution s = solveEqualityQp(p);
    ASSERT_TRUE(s.solved) << s.message;
    EXPECT_LT(s.stationarity, 1e-9);
    EXPECT_LT(s.feasibility, 1e-9);

    b[9] += 1.0;  // now inconsistent
    const EqualityQpSolution t = solveEqualityQp(denseProblem(10, 30, P, p.q, A, b, b, p.lb, p.ub));
    EXPECT_FALSE(t.solved) << "inconsistent rows cannot be solved";
    EXPECT_FALSE(t.message.empty());
}

TEST(EqualityQp, UnboundedObjectiveIsNotReportedSolved)
{
    // min x0 - x1 + 1/2 x2^2 with x0 + x2 = 1: x0 and x1 go to -inf and +inf
    const QpProblem p = denseProblem(1, 3, {0, 0, 0, 0, 0, 0, 0, 0, 1}, {1, -1, 0}, {1, 0, 1}, {1}, {1},
                                     {-kInf, -kInf, -kInf}, {kInf, kInf, kInf});
    const EqualityQpSolution s = solveEqualityQp(p);
    EXPECT_FALSE(s.solved);
}

TEST(EqualityQp, BoundedButNonUniqueMinimiserIsSolved)
{
    // x2 has neither cost nor curvature and x0 - x1 = 1 leaves x0 + x1 to the
    // objective 1/2 (x0^2 + x1^2): the KKT matrix is singular (x2), yet every
    // x2 is optimal; optimum at x0 = 0.5, x1 = -0.5, objective 0.25.
    const QpProblem p = denseProblem(1, 3, {1, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0}, {1, -1, 0}, {1}, {1},
                                     {-kInf, -kInf, -kInf}, {kInf, kInf, kInf});
    const EqualityQpSolution s = solveEqualityQp(p);
    ASSERT_TRUE(s.solved) << s.message;
    EXPECT_NEAR(qoio::evaluateObjective(p, s.x), 0.25, 1e-12);
    EXPECT_NEAR(s.y[0], -0.5, 1e-9) << "x0 + y = 0 at x0 = 0.5";
}

TEST(EqualityQp, RefusesProblemsWithInequalities)
{
    const QpProblem p = denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {0}, {1}, {-kInf, -kInf}, {kInf, kInf});
    EXPECT_FALSE(isEqualityQp(p));
    EXPECT_THROW(solveEqualityQp(p), std::invalid_argument);
}

TEST(EqualityQp, Hs51ReachesItsPublishedOptimum)
{
    // HS51: equality rows and free columns only; published optimum 0 (8.8817842e-16)
    const QpProblem p = qoio::toQpProblem(qoio::readQpsFile(std::string(QOMATH_SOURCE_DIR) + "/tests/data/maros-meszaros/HS51.QPS"));
    ASSERT_TRUE(isEqualityQp(p));
    const EqualityQpSolution s = solveEqualityQp(p);
    ASSERT_TRUE(s.solved) << s.message;
    EXPECT_NEAR(qoio::evaluateObjective(p, s.x), 0.0, 1e-9) << "published optimum 8.8817842e-16";
}

} // namespace
