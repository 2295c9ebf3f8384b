// Scaling of the problem before the core and of the multipliers after it.
#include <gtest/gtest.h>

#include "qp_problems.h"

using namespace QoMathLA;

namespace {

// Q = diag(q, q), C = [[2, 0], [0, -4]], d = (6, -8), the given c.
double scaleOf(std::vector<double> c, double q, DenseQp* scaledOut = nullptr, SparseQp* out = nullptr)
{
    // Zeros off the diagonal are never set here, yet the tests read just two stored values of Q
    // and of C after the conversion to SparseQp.
    DenseQp p(2, 2, 0);
    p.q(0, 0) = p.q(1, 1) = q;
    p.c = c;
    p.a(0, 0) = 2;
    p.a(1, 1) = -4;
    p.d = {6, -8};
    SparseQp s(p);
    // No expected scale is negative, so a call that left this value unwritten would fail every
    // case.
    double scale = -1.0;
    QoQuadraticProgram::scaleProblem(s.Q, s.c, s.C, s.d, 2000.0, scale);
    if (scaledOut) *scaledOut = p;
    if (out) *out = s;
    return scale;
}

} // namespace

TEST(ScaleProblem, ObjectiveScaleFromTheOneNormOfC)
{
    struct Case { const char* what; std::vector<double> c; double q; double s; };
    // The rows trace the rule: |3| + |-4| = 7; a zero c gives 1, not the floor; 1e-6 + 2e-6 = 3e-6
    // is raised to 1e-5, and with Q = 0 becomes 1e-3.
    const Case cases[] = {
        {"1-norm of c", {3.0, -4.0}, 1.0, 7.0},
        {"c zero", {0.0, 0.0}, 1.0, 1.0},
        {"c zero and Q negligible", {0.0, 0.0}, 1e-7, 100.0},
        {"small 1-norm floored at 1e-5", {1e-6, -2e-6}, 1.0, 1e-5},
        {"small 1-norm floored, then x100 for Q", {1e-6, -2e-6}, 0.0, 1e-3},
        {"largest |Q| exactly 1e-6: no factor 100", {1.0, 1.0}, 1e-6, 2.0},
        {"largest |Q| just below 1e-6", {1.0, 1.0}, 9.99e-7, 200.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(scaleOf(c.c, c.q), c.s) << c.what;
}

TEST(ScaleProblem, ReciprocalsMultipliedIntoTheCopies)
{
    // This 1 x 1 problem only gives s something to be built from; scaleOf overwrites it.
    SparseQp s{DenseQp(1, 1, 0)};
    DenseQp p;
    const double scale = scaleOf({3.0, -4.0}, 1.5, &p, &s);
    ASSERT_EQ(scale, 7.0);
    // Compared exactly, so the scaling must multiply by the rounded reciprocal; dividing by 7
    // could differ in the last digit.
    const double inv = 1.0 / 7.0;
    EXPECT_EQ(s.c[0], 3.0 * inv);
    EXPECT_EQ(s.c[1], -4.0 * inv);
    const VectorSoft<double> qv = s.Q.getValues(), cv = s.C.getValues();
    EXPECT_EQ(qv[0], 1.5 * inv);
    EXPECT_EQ(qv[1], 1.5 * inv);
    EXPECT_EQ(cv[0], 2.0 * (1.0 / 2000.0));
    EXPECT_EQ(cv[1], -4.0 * (1.0 / 2000.0));
    EXPECT_EQ(s.d[0], 6.0 * (1.0 / 2000.0));
    EXPECT_EQ(s.d[1], -8.0 * (1.0 / 2000.0));
}

TEST(UnscaleSolution, MultipliersTimesScaleOverConstraintScale)
{
    const double w[] = {1.0, 2.0};
    const double lam[] = {2000.0, -4.0, 0.0};
    // The sizes are wrong on purpose: the call must resize x to 2 and lambda to 3. For example,
    // 2000 * 7 / 2000 = 7.
    Vector<double> x(5), lambda;
    QoQuadraticProgram::unscaleSolution(x, lambda, Vector<double>(2, w), Vector<double>(3, lam),
                                        2000.0, 7.0);
    ASSERT_EQ(x.getSize(), 2);
    ASSERT_EQ(lambda.getSize(), 3);
    EXPECT_EQ(x[1], 2.0);
    EXPECT_EQ(lambda[0], 7.0);
    EXPECT_EQ(lambda[1], -4.0 * 7.0 / 2000.0);
    EXPECT_EQ(lambda[2], 0.0);
}
