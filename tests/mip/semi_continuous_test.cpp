// Semi-continuous variables: zero, or between their bounds.
#include "mip_test_support.h"

using namespace mipt;

namespace {

// min (x - target)^2 with x semi-continuous in [2, 5].
IntegerProgram semiOne(double target)
{
    return program(mat(1, 1, {2.0}), vec({-2.0 * target}), vec({5.0}), vec({2.0}),
                   Matrix<double>(0, 1), Vector<double>(), kinds({2}));
}

class SemiContinuous : public ScratchDirTest {};

TEST_F(SemiContinuous, ZeroOrWithinTheBounds)
{
    struct Case { double target, expected; };
    const Case cases[] = {
        {0.8, 0.0},  // (0.8)^2 = 0.64 at zero beats (1.2)^2 = 1.44 at 2
        {1.2, 2.0},  // 1.44 at zero loses to 0.64 at 2
        {3.3, 3.3},  // inside the range
        {7.0, 5.0},  // beyond it
    };
    for (const Case& c : cases) {
        IntegerProgram p = semiOne(c.target);
        const IntegerProgram before(p);
        int nodes = 0;
        const VectorSoft<double> x = p.solve(nodes);
        ASSERT_EQ(x.getSize(), 1) << "only the original variables are returned";
        EXPECT_EQ(x.first, 0);
        EXPECT_EQ(x.stride, 1);
        EXPECT_NEAR(x[0], c.expected, 1e-6) << "target " << c.target;
        EXPECT_GE(nodes, 1);
        EXPECT_TRUE(sameProgram(p, before)) << "target " << c.target;
    }
}

TEST_F(SemiContinuous, RangesBelowZero)
{
    // x = 0 or x in [lo, hi]: the indicator rows hold for any signs.
    struct Case { double lo, hi, target, expected; };
    const Case cases[] = {
        {-3.0, -1.0, -0.4, 0.0},
        {-3.0, -1.0, -0.7, -1.0},
        {-3.0, -1.0, -5.0, -3.0},
        {-1.0, 2.0, -0.5, -0.5},  // 0 is inside the range: any point of it
    };
    for (const Case& c : cases) {
        IntegerProgram p = program(mat(1, 1, {2.0}), vec({-2.0 * c.target}), vec({c.hi}),
                                   vec({c.lo}), Matrix<double>(0, 1), Vector<double>(), kinds({2}));
        int nodes = 0;
        const VectorSoft<double> x = p.solve(nodes);
        EXPECT_NEAR(x[0], c.expected, 1e-6) << "[" << c.lo << ", " << c.hi << "], target " << c.target;
    }
}

TEST_F(SemiContinuous, TheLogShowsTheIndicatorProblem)
{
    IntegerProgram p = semiOne(0.8);
    int nodes = 0;
    p.solve(nodes);
    const auto lines = readLines(lastLogName());
    ASSERT_GE(lines.size(), 6u);
    // x continuous in [0, 5], then its indicator y integer in [0, 1].
    EXPECT_TRUE(logLine(lines[2], "xub ", 7, 2, {5.0, 1.0}, 0.0));
    EXPECT_TRUE(logLine(lines[4], "xlb ", 7, 2, {0.0, 0.0}, 0.0));
    EXPECT_EQ(lines[5], "int       0      1");
}

TEST_F(SemiContinuous, MixedWithIntegerAndContinuousVariables)
{
    // min (x0 - 0.8)^2 + (x1 - 1.6)^2 + (x2 - 2.2)^2, x0 semi-continuous in
    // [2, 5], x1 integer in [0, 4], x2 continuous in [0, 4], and
    // x0 + x1 + x2 <= 4.5. Candidates: x0 = 0 leaves (x1, x2) = (2, 2.2),
    // objective 0.64 + 0.16; x0 >= 2 costs at least 1.44. Optimum (0, 2, 2.2).
    IntegerProgram p = program(mat(3, 3, {2, 0, 0, 0, 2, 0, 0, 0, 2}), vec({-1.6, -3.2, -4.4}),
                               vec({5, 4, 4}), vec({2, 0, 0}), mat(1, 3, {1, 1, 1}), vec({4.5}),
                               kinds({2, 1, 0}));
    const IntegerProgram before(p);
    int nodes = 0;
    const VectorSoft<double> x = p.solve(nodes);
    ASSERT_EQ(x.getSize(), 3);
    EXPECT_NEAR(x[0], 0.0, 1e-6);
    EXPECT_EQ(x[1], 2.0);
    EXPECT_NEAR(x[2], 2.2, 1e-6);
    EXPECT_TRUE(sameProgram(p, before));
}

TEST_F(SemiContinuous, SmallMiqpExampleOfTheToolsFolder)
{
    // examples/small_miqp.mps: variables (N, B, S, Y), N integer in [0, 5],
    // B binary, S = 0 or 2 <= S <= 6, Y in [0, 10];
    //   min (N - 2.6)^2 + (S - 1)^2 + 3B + (Y - 4)^2
    //   s.t. N + S + Y <= 7, S - 6B <= 0, Y - N >= 0.5.
    // Its stated optimum is (3, 0, 0, 4), objective 1.16 (constant 23.76).
    IntegerProgram p = program(mat(4, 4, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2}),
                               vec({-5.2, 3, -2, -8}), vec({5, 1, 6, 10}), vec({0, 0, 2, 0}),
                               mat(3, 4, {1, 0, 1, 1, 0, -6, 1, 0, 1, 0, 0, -1}),
                               vec({7, 0, -0.5}), kinds({1, 1, 2, 0}));
    int nodes = 0;
    const VectorSoft<double> x = p.solve(nodes);
    ASSERT_EQ(x.getSize(), 4);
    EXPECT_EQ(x[0], 3.0);
    EXPECT_EQ(x[1], 0.0);
    EXPECT_NEAR(x[2], 0.0, 1e-6);
    EXPECT_NEAR(x[3], 4.0, 1e-6);
    EXPECT_NEAR(objective(p, x) + 23.76, 1.16, 1e-6);
}

} // namespace
