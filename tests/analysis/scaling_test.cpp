// Scaled gains by mode, the two factor variants and the equilibration of
// one candidate.
#include <gtest/gtest.h>

#include <cfloat>

#include "analysis_support.h"

namespace {

using namespace analysis_test;

struct Scaled {
    Matrix<double> S;
    Vector<double> r, c;
};

Scaled scale(const Matrix<double>& g, int mode, const Vector<double>& weights = Vector<double>())
{
    Probe p(g, weights, 1, mode, true, 0.0);
    Scaled out;
    out.S = p.computeScaledGains(out.r, out.c);
    return out;
}

// S(i, j) must be r[i] G(i, j) c[j].
void expectConsistent(const Matrix<double>& g, const Scaled& s)
{
    ASSERT_EQ(s.S.getRows(), g.getRows());
    ASSERT_EQ(s.S.getColumns(), g.getColumns());
    ASSERT_EQ(s.r.getSize(), g.getRows());
    ASSERT_EQ(s.c.getSize(), g.getColumns());
    for (int j = 0; j < g.getColumns(); ++j)
        for (int i = 0; i < g.getRows(); ++i)
            EXPECT_EQ(s.S(i, j), g(i, j) * s.c[j] * s.r[i]) << "S(" << i << ", " << j << ")";
}

TEST(ScaledGains, UnscaledModesGiveUnitFactors)
{
    const Matrix<double> g = randomGains(3, 4, 1, 0.2);
    for (int mode : {0, 4, 7, -1}) {
        const Scaled s = scale(g, mode);
        expectConsistent(g, s);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.r[i], 1.0) << "mode " << mode;
        for (int j = 0; j < 4; ++j) EXPECT_EQ(s.c[j], 1.0) << "mode " << mode;
    }
}

TEST(ScaledGains, WeightedRowsAndColumnMeans)
{
    const Matrix<double> g = rowsOf({{1, 0}, {3, 5}});
    const Scaled s = scale(g, 1, vectorOf({2, 4}));
    expectConsistent(g, s);
    EXPECT_EQ(s.r[0], 2.0);
    EXPECT_EQ(s.r[1], 4.0);
    EXPECT_DOUBLE_EQ(s.c[0], 2.0 / 14.0);
    EXPECT_DOUBLE_EQ(s.c[1], 1.0 / 20.0);

    // A zero column keeps factor 1.
    const Scaled z = scale(rowsOf({{0, 1}, {0, 2}}), 1, vectorOf({1, 1}));
    EXPECT_EQ(z.c[0], 1.0);
}

TEST(ScaledGains, BadWeightsThrowMinusOne)
{
    const Matrix<double> g = rowsOf({{1, 0}, {3, 5}});
    for (const Vector<double>& w : {vectorOf({2, 0}), vectorOf({1, 2, 3}), Vector<double>()}) {
        try {
            scale(g, 1, w);
            ADD_FAILURE() << "weights of length " << w.getSize() << " accepted";
        } catch (int e) {
            EXPECT_EQ(e, -1);
        }
    }
    // Other modes ignore the weights.
    EXPECT_NO_THROW(scale(g, 3));
}

TEST(ScaledGains, PowersOfTen)
{
    const Matrix<double> g = rowsOf({{250, 0.02}, {0, 0}});
    const Scaled s = scale(g, 2);
    expectConsistent(g, s);
    EXPECT_DOUBLE_EQ(s.r[0], 1e-3); // e = 3
    EXPECT_EQ(s.r[1], 1.0);         // zero row
    EXPECT_EQ(s.c[0], 1.0);         // 0.25: e = 0
    EXPECT_DOUBLE_EQ(s.c[1], 1e4);  // 2e-5: e = -4

    // A row whose largest magnitude is exactly a power of ten goes to 0.1.
    const Scaled p = scale(rowsOf({{1, -0.5}, {-100, 20}}), 2);
    EXPECT_DOUBLE_EQ(p.r[0], 1.0 / 10);
    EXPECT_DOUBLE_EQ(p.r[1], 1.0 / 1000);
}

TEST(ScaledGains, RangeScalingOfHandWorkedCases)
{
    // Ones: after the passes rows 0.1 and columns 10; balancing gives 1.
    const Matrix<double> ones = rowsOf({{1, 1}, {1, 1}});
    const Scaled s = scale(ones, 3);
    expectConsistent(ones, s);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(s.r[i], 1.0, 2e-12);
        EXPECT_NEAR(s.c[i], 1.0, 2e-12);
    }

    // 1 x 1 of 5: the passes end at r = 0.02 and c = 10; balancing gives
    // both sqrt(0.2), rounded up to the 1e-12 grid.
    const Matrix<double> five = rowsOf({{5}});
    const Scaled f = scale(five, 3);
    const double g = std::ceil(std::sqrt(0.2) * 1e12) / 1e12;
    EXPECT_NEAR(f.r[0], g, 2e-12);
    EXPECT_NEAR(f.c[0], g, 2e-12);
    EXPECT_NEAR(f.S(0, 0), 1.0, 1e-11);
}

TEST(ScaledGains, RangeScalingNarrowsAWideRange)
{
    // Gains spread over twelve orders of magnitude by row and by column.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(1, 10);
    Matrix<double> g(5, 6);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 5; ++i) g(i, j) = u(rng) * std::pow(10.0, 2 * i - j);
    const Scaled s = scale(g, 3);
    expectConsistent(g, s);
    double lo = 1e300, hi = 0;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 5; ++i) {
            lo = std::min(lo, std::fabs(s.S(i, j)));
            hi = std::max(hi, std::fabs(s.S(i, j)));
        }
    EXPECT_LT(hi / lo, 1e4) << "range " << lo << " ... " << hi;
    // Factors lie on the 1e-12 grid.
    for (const Vector<double>* f : {&s.r, &s.c})
        for (int i = 0; i < f->getSize(); ++i) {
            const double y = (*f)[i] * 1e12;
            EXPECT_NEAR(y, std::round(y), 1e-3 + 4 * DBL_EPSILON * y) << "factor " << (*f)[i];
        }
}

TEST(ScaledGains, TransposedGainsAreRefusedByTheFactorModes)
{
    Probe p(rowsOf({{1, 2, 3}, {4, 5, 6}}), Vector<double>(), 1, 2, true, 0.0);
    p.gainMatrix = QoMathLA::MatrixSoft<double>(p.gainMatrix.getTranspose());
    for (int mode : {2, 3}) {
        p.scalingMode = mode;
        Vector<double> r, c;
        try {
            p.computeScaledGains(r, c);
            ADD_FAILURE() << "mode " << mode << " accepted a transposed view";
        } catch (const QoMathLA::xmsg& e) {
            EXPECT_EQ(e.code, 9);
            EXPECT_EQ(e.message, "Matrix: get data for Fortran call");
        }
    }
    p.scalingMode = 0;
    Vector<double> r, c;
    const Matrix<double> S = p.computeScaledGains(r, c);
    EXPECT_EQ(S.getRows(), 3);
    EXPECT_EQ(S(2, 1), 6.0);
}

TEST(ScaledGains, EmptyGainMatrix)
{
    for (int mode : {0, 2, 3}) {
        const Scaled s = scale(Matrix<double>(), mode);
        EXPECT_EQ(s.S.getRows(), 0);
        EXPECT_EQ(s.r.getSize(), 0);
        EXPECT_EQ(s.c.getSize(), 0);
    }
}

TEST(OptimalScaling, EquilibratesRowsAndColumns)
{
    Probe p;
    const Matrix<double> ones = rowsOf({{1, 1}, {1, 1}});
    const Matrix<double> same = p.GetOptimalScaling(ones);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) EXPECT_EQ(same(i, j), 1.0);

    // Rows and columns are scaled at once, so the overall level swings:
    // a matrix of twos goes 2 -> 0.5 -> 2 ..., ending at 0.5 after five sweeps.
    const Matrix<double> twos = p.GetOptimalScaling(rowsOf({{2, -2}, {2, 2}}));
    EXPECT_EQ(twos(0, 0), 0.5);
    EXPECT_EQ(twos(0, 1), -0.5);

    // Row magnitudes and column magnitudes end up balanced among themselves.
    const Matrix<double> g = rowsOf({{1e3, 2e3, 5e2}, {1, 3, 2}, {4e-3, 1e-3, 2e-3}});
    const Matrix<double> a = p.GetOptimalScaling(g);
    std::vector<double> rows(3, 0.0), cols(3, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            rows[i] += std::fabs(a(i, j));
            cols[j] += std::fabs(a(i, j));
        }
    for (const auto* v : {&rows, &cols}) {
        const auto [lo, hi] = std::minmax_element(v->begin(), v->end());
        EXPECT_LT(*hi / *lo, 1.2) << "sums " << (*v)[0] << ", " << (*v)[1] << ", " << (*v)[2];
    }
    EXPECT_EQ(g(0, 0), 1e3); // the argument is a copy

    // A zero row keeps factor 1 and no entry becomes NaN.
    const Matrix<double> z = p.GetOptimalScaling(rowsOf({{0, 0}, {1, 2}}));
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(z(0, j), 0.0);
        EXPECT_TRUE(std::isfinite(z(1, j)));
    }
}

} // namespace
