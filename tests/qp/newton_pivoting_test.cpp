// PivotingFactorization: the partial-pivoting LU of the symmetric Newton
// matrix, on symmetric indefinite matrices given as their upper triangle by
// rows. Sparse factors stay with the left-looking engine; a factor with
// dense blocks moves the later factorizations to the multifrontal one.
// Both are judged by the backward error of their solves, on new values of
// the same pattern, and must refuse a singular matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "qp/newton_pivoting.h"

using namespace QoMathLA::qp;

namespace {

const double eps = std::numeric_limits<double>::epsilon();

// Upper triangle by rows; the diagonal is always stored.
struct Upper {
    int n = 0;
    std::vector<int> start, col;
    std::vector<double> val;
};

// A quasi-definite-like matrix: the first `primal` rows with positive
// diagonals, the others with negative ones spread over `spread` orders of
// magnitude, off-diagonal entries within `band` of the diagonal and beyond
// it with probability `density` (1: dense).
Upper randomMatrix(int n, int primal, double density, double spread, unsigned seed, int band = 1)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0), p(0.0, 1.0);
    Upper a;
    a.n = n;
    a.start.push_back(0);
    for (int i = 0; i < n; ++i) {
        const double d = std::pow(10.0, spread * p(gen));
        a.col.push_back(i);
        a.val.push_back(i < primal ? d : -d);
        for (int j = i + 1; j < n; ++j)
            if (j <= i + band || p(gen) < density) {
                a.col.push_back(j);
                a.val.push_back(u(gen));
            }
        a.start.push_back(static_cast<int>(a.col.size()));
    }
    return a;
}

// ||b - K x||_inf / (||K||_inf ||x||_inf + ||b||_inf), K symmetric from its upper triangle.
double backwardError(const Upper& a, const std::vector<double>& x, const std::vector<double>& b)
{
    std::vector<double> r(b), row(a.n, 0.0);
    for (int i = 0; i < a.n; ++i)
        for (int q = a.start[i]; q < a.start[i + 1]; ++q) {
            const int j = a.col[q];
            r[i] -= a.val[q] * x[j];
            row[i] += std::fabs(a.val[q]);
            if (j != i) {
                r[j] -= a.val[q] * x[i];
                row[j] += std::fabs(a.val[q]);
            }
        }
    double rn = 0.0, kn = 0.0, xn = 0.0, bn = 0.0;
    for (int i = 0; i < a.n; ++i) {
        rn = std::max(rn, std::fabs(r[i]));
        kn = std::max(kn, row[i]);
        xn = std::max(xn, std::fabs(x[i]));
        bn = std::max(bn, std::fabs(b[i]));
    }
    return rn / (kn * xn + bn);
}

struct Shape {
    const char* name;
    int n, primal;
    double density, spread;
    int band;
    bool multifrontal;  // expected engine from the second factorization on
};

class PivotingShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(PivotingShapes, SolvesNewValuesOnThePatternToRoundoff)
{
    const Shape s = GetParam();
    std::vector<int> order(s.n);
    std::iota(order.begin(), order.end(), 0);
    PivotingFactorization lu;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (unsigned round = 0; round < 3; ++round) {
        // New values on the first round's pattern.
        Upper a = randomMatrix(s.n, s.primal, s.density, s.spread, 11, s.band);
        const Upper values = randomMatrix(s.n, s.primal, 1.0, s.spread, 11 + round);
        for (int i = 0; i < s.n; ++i)
            for (int q = a.start[i]; q < a.start[i + 1]; ++q)
                a.val[q] = values.val[values.start[i] + (a.col[q] - i)];
        ASSERT_TRUE(lu.factorize(s.n, a.start, a.col, a.val, order))
            << s.name << ": factorization " << round << " of a nonsingular matrix failed";
        if (round > 0) {
            EXPECT_EQ(lu.multifrontal(), s.multifrontal)
                << s.name << ": expected the " << (s.multifrontal ? "multifrontal" : "left-looking")
                << " engine after the first factorization";
        }
        EXPECT_GT(lu.flops(), 0.0) << s.name;
        std::vector<double> b(s.n), x(s.n);
        for (double& v : b) v = u(gen);
        x = b;
        lu.solve(x.data());
        // Partial pivoting without refinement: growth stays modest on these.
        const double omega = backwardError(a, x, b);
        EXPECT_LE(omega, 100.0 * s.n * eps)
            << s.name << ", factorization " << round << ": backward error " << omega
            << ", expected at most 100 n eps = " << 100.0 * s.n * eps;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PivotingShapes,
    ::testing::Values(Shape{"tridiagonal", 400, 200, 0.0, 4.0, 1, false},
                      Shape{"banded", 600, 300, 0.0, 8.0, 5, false},
                      Shape{"dense", 300, 200, 1.0, 6.0, 1, true},
                      Shape{"half dense", 500, 250, 0.5, 10.0, 1, true}),
    [](const ::testing::TestParamInfo<Shape>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST(PivotingFactorization, ColumnCountsChooseTheFirstEngine)
{
    // The symmetric factor's column counts of a dense and of a tridiagonal
    // pattern in the natural order.
    const int n = 300;
    std::vector<int> order(n), denseCounts(n), tridiagonalCounts(n, 2);
    std::iota(order.begin(), order.end(), 0);
    for (int p = 0; p < n; ++p) denseCounts[p] = n - p;
    tridiagonalCounts[n - 1] = 1;
    struct Case {
        const char* name;
        Upper a;
        const std::vector<int>& counts;
        bool multifrontal;
    } cases[] = {{"dense", randomMatrix(n, 200, 1.0, 6.0, 21), denseCounts, true},
                 {"tridiagonal", randomMatrix(n, 150, 0.0, 6.0, 22), tridiagonalCounts, false}};
    for (const Case& c : cases) {
        PivotingFactorization lu;
        ASSERT_TRUE(lu.factorize(n, c.a.start, c.a.col, c.a.val, order, c.counts)) << c.name;
        EXPECT_EQ(lu.multifrontal(), c.multifrontal)
            << c.name << ": expected the " << (c.multifrontal ? "multifrontal" : "left-looking")
            << " engine for the first factorization";
        std::vector<double> b(n, 1.0), x(b);
        lu.solve(x.data());
        const double omega = backwardError(c.a, x, b);
        EXPECT_LE(omega, 100.0 * n * eps) << c.name << ": backward error " << omega;
    }
}

TEST(PivotingFactorization, RefusesASingularMatrixWithEitherEngine)
{
    // Dense, so the second factorization is multifrontal; the singular
    // values have two equal rows and columns.
    const int n = 300;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    PivotingFactorization lu;
    Upper a = randomMatrix(n, 200, 1.0, 2.0, 3);
    ASSERT_TRUE(lu.factorize(n, a.start, a.col, a.val, order));
    ASSERT_TRUE(lu.multifrontal()) << "expected the multifrontal engine for a dense factor";
    for (int pass = 0; pass < 2; ++pass) {
        Upper s = a;
        // Row and column 1 become copies of row and column 0.
        std::vector<double> dense(static_cast<size_t>(n) * n, 0.0);
        for (int i = 0; i < n; ++i)
            for (int q = s.start[i]; q < s.start[i + 1]; ++q)
                dense[i * n + s.col[q]] = dense[s.col[q] * n + i] = s.val[q];
        for (int j = 0; j < n; ++j) dense[1 * n + j] = dense[j * n + 1] = dense[0 * n + j];
        dense[1 * n + 1] = dense[0];
        dense[0 * n + 1] = dense[1 * n + 0] = dense[0];
        for (int i = 0; i < n; ++i)
            for (int q = s.start[i]; q < s.start[i + 1]; ++q) s.val[q] = dense[i * n + s.col[q]];
        EXPECT_FALSE(lu.factorize(n, s.start, s.col, s.val, order))
            << (lu.multifrontal() ? "multifrontal" : "left-looking")
            << " engine: a matrix with two equal rows must be refused";
        EXPECT_FALSE(lu.factorized());
        // A nonsingular matrix again after the refusal.
        EXPECT_TRUE(lu.factorize(n, a.start, a.col, a.val, order));
    }
    // The left-looking engine refuses a matrix whose first row and column
    // are zero (row 0 of a tridiagonal pattern: its diagonal and (0, 1)).
    PivotingFactorization fresh;
    Upper t = randomMatrix(20, 10, 0.0, 1.0, 5);
    for (int q = t.start[0]; q < t.start[1]; ++q) t.val[q] = 0.0;
    EXPECT_FALSE(fresh.factorize(20, t.start, t.col, t.val, {})) << "an empty row and column must be refused";
    EXPECT_FALSE(fresh.multifrontal());
}

} // namespace
