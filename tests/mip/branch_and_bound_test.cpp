// Branch and bound: the search on small problems whose tree is known, its
// node log and the branching rule.
#include <cmath>

#include "mip_test_support.h"

using namespace mipt;

namespace {

// min (x - 1.4)^2 over integer x in [0, 3], written as x^2 - 2.8 x.
IntegerProgram onePoint4()
{
    return program(mat(1, 1, {2.0}), vec({-2.8}), vec({3.0}), vec({0.0}), Matrix<double>(0, 1),
                   Vector<double>(), kinds({1}));
}

class BranchAndBound : public ScratchDirTest {};

TEST_F(BranchAndBound, OneVariableTreeAndItsLog)
{
    IntegerProgram p = onePoint4();
    int nodes = -7;
    const VectorSoft<double> x = p.solve(nodes);
    ASSERT_EQ(x.getSize(), 1);
    EXPECT_EQ(x[0], 1.0) << "the result is rounded to the integer";
    EXPECT_EQ(nodes, 4) << "root, then [1,1], [0,0] and [2,3]";

    const auto lines = readLines(lastLogName());
    ASSERT_EQ(lines.size(), 4u * 6u + 1u) << "six lines a node and one branching line";
    const double tol = 1e-6;
    struct Node { double z, ub, x, lb; };
    const Node expected[] = {{-1.96, 3, 1.4, 0}, {-1.8, 1, 1, 1}, {0.0, 0, 0, 0}, {-1.6, 3, 2, 2}};
    std::size_t at = 0;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("node " + std::to_string(k + 1));
        const Node& e = expected[k];
        EXPECT_EQ(lines[at++], "");
        EXPECT_TRUE(logLine(lines[at++], "Feasible: z = ", 15, 8, {e.z}, tol));
        EXPECT_TRUE(logLine(lines[at++], "xub ", 7, 2, {e.ub}, tol));
        EXPECT_TRUE(logLine(lines[at++], "x   ", 7, 2, {e.x}, tol));
        EXPECT_TRUE(logLine(lines[at++], "xlb ", 7, 2, {e.lb}, tol));
        EXPECT_EQ(lines[at++], "int       1");
        if (k == 0) {
            EXPECT_EQ(lines[at++], "Variable branched is 1");
        }
    }
}

// A node whose relaxation value equals the incumbent's exactly is searched,
// not pruned. With a constant objective every value is exactly 0: the
// root [0, 3] (x = 1.5) is branched into a two-integer half, an end point
// and the integer next to 1.5; the end point, which only ties the
// incumbent, and the two-integer half (x = 0.5 past an integer, branched
// into its two points) are all taken: six nodes. Pruning ties stops at four.
TEST_F(BranchAndBound, NodesThatTieTheIncumbentAreSearched)
{
    IntegerProgram p = program(mat(1, 1, {0.0}), vec({0.0}), vec({3.0}), vec({0.0}),
                               Matrix<double>(0, 1), Vector<double>(), kinds({1}));
    int nodes = 0;
    const VectorSoft<double> x = p.solve(nodes);
    EXPECT_EQ(nodes, 6) << "root, three pushed nodes and the two points of the branched half";
    ASSERT_EQ(x.getSize(), 1);
    EXPECT_TRUE(x[0] == 0.0 || x[0] == 1.0 || x[0] == 2.0 || x[0] == 3.0) << x[0];
    const auto lines = readLines(lastLogName());
    int branched = 0;
    for (const std::string& line : lines) branched += line == "Variable branched is 1";
    EXPECT_EQ(branched, 2) << "the root and the tying two-integer half";
}

TEST_F(BranchAndBound, LogsAreNumberedByTheProcessCounter)
{
    IntegerProgram p = onePoint4();
    int nodes = 0;
    const int before = QoMathLA::ipLogCounter.load();
    p.solve(nodes);
    p.solve(nodes);
    EXPECT_EQ(QoMathLA::ipLogCounter.load(), before + 2);
    EXPECT_TRUE(std::filesystem::exists(QoMathLA::NodeLog::fileName(before + 1)));
    EXPECT_TRUE(std::filesystem::exists(QoMathLA::NodeLog::fileName(before + 2)));
    EXPECT_EQ(QoMathLA::NodeLog::fileName(1), "ip00000001.dat");
    EXPECT_EQ(QoMathLA::NodeLog::fileName(123456789), "ip123456789.dat");
}

TEST_F(BranchAndBound, WithoutIntegerVariablesReturnsTheRelaxation)
{
    // min (x0 - 1.4)^2 + (x1 + 0.3)^2 with x0 + x1 <= 0.5, continuous.
    IntegerProgram p = program(mat(2, 2, {2, 0, 0, 2}), vec({-2.8, 0.6}), vec({3, 3}),
                               vec({-3, -3}), mat(1, 2, {1, 1}), vec({0.5}), kinds({0, 0}));
    const IntegerProgram before(p);
    int nodes = 17;
    const VectorSoft<double> x = p.solve(nodes);
    EXPECT_EQ(nodes, 17) << "nodes is not written without integer variables";
    ASSERT_EQ(x.getSize(), 2);
    // Projection of (1.4, -0.3) onto x0 + x1 <= 0.5: (1.1, -0.6).
    EXPECT_NEAR(x[0], 1.1, 1e-7);
    EXPECT_NEAR(x[1], -0.6, 1e-7);
    EXPECT_TRUE(std::filesystem::exists(lastLogName()));
    EXPECT_EQ(std::filesystem::file_size(lastLogName()), 0u) << "the log is empty";
    EXPECT_TRUE(sameProgram(p, before));
}

TEST_F(BranchAndBound, NoIntegerPointGivesTheNoValueMarker)
{
    struct Case { const char* what; double lo, hi; double rowBound; };
    const Case cases[] = {
        {"no integer within the bounds", 0.2, 0.8, 10.0},
        {"relaxation infeasible (x <= -1 with x >= 0)", 0.0, 3.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IntegerProgram p = program(mat(1, 1, {2.0}), vec({-0.9}), vec({c.hi}), vec({c.lo}),
                                   mat(1, 1, {1.0}), vec({c.rowBound}), kinds({1}));
        int nodes = 0;
        const VectorSoft<double> x = p.solve(nodes);
        ASSERT_EQ(x.getSize(), 1);
        EXPECT_EQ(x[0], 1e20);
        EXPECT_GE(nodes, 1);
    }
    // The infeasible relaxation is logged as such.
    const auto lines = readLines(lastLogName());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Infeasible");
}

TEST_F(BranchAndBound, FractionalBoundsStillReachEveryInteger)
{
    // min (x - 1.4)^2 over integer x in [0.2, 3.7]: the optimum is 1, which
    // lies in the part of the range left of the first bisection point.
    IntegerProgram p = program(mat(1, 1, {2.0}), vec({-2.8}), vec({3.7}), vec({0.2}),
                               Matrix<double>(0, 1), Vector<double>(), kinds({1}));
    int nodes = 0;
    const VectorSoft<double> x = p.solve(nodes);
    ASSERT_EQ(x.getSize(), 1);
    EXPECT_EQ(x[0], 1.0);
}

TEST_F(BranchAndBound, BranchesOnTheVariableWhoseRoundingCostsMost)
{
    // Two integer variables in [0, 3] (and in the tie case a continuous
    // third one that carries the objective). Rounding x_i alone changes f
    // by (x_i - round(x_i))^2 when Q = 2I and x is the free minimiser.
    struct Case { const char* what; Matrix<double> Q; Vector<double> c; Vector<int> k; const char* line; };
    const Case cases[] = {
        {"x = (1.4, 1.3): the first moves f by 0.16, the second by 0.09",
         mat(2, 2, {2, 0, 0, 2}), vec({-2.8, -2.6}), kinds({1, 1}), "Variable branched is 1"},
        {"x = (1.3, 1.4): the second moves f further", mat(2, 2, {2, 0, 0, 2}),
         vec({-2.6, -2.8}), kinds({1, 1}), "Variable branched is 2"},
        {"neither integer variable is in the objective: equal changes, the lower index",
         mat(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 2}), vec({0, 0, -1}), kinds({1, 1, 0}),
         "Variable branched is 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = c.c.getSize();
        Vector<double> ub(n), lb(n);
        ub = 2.5;
        lb = 0.5;
        IntegerProgram p = program(c.Q, c.c, ub, lb, Matrix<double>(0, n), Vector<double>(), c.k);
        int nodes = 0;
        p.solve(nodes);
        const auto lines = readLines(lastLogName());
        ASSERT_GE(lines.size(), 7u);
        EXPECT_EQ(lines[6], c.line);
    }
}

TEST_F(BranchAndBound, ObjectIsUnchangedAndCopiesSolveAlike)
{
    IntegerProgram p = program(mat(2, 2, {2, 0.5, 0.5, 1}), vec({-2.9, -1.7}), vec({4, 3}),
                               vec({-1, 0}), mat(1, 2, {1, 1}), vec({2.5}), kinds({1, 0}));
    const IntegerProgram before(p);
    IntegerProgram copy(p), assigned;
    assigned = p;
    int n1 = 0, n2 = 0, n3 = 0;
    const VectorSoft<double> x1 = p.solve(n1);
    const VectorSoft<double> x2 = copy.solve(n2);
    const VectorSoft<double> x3 = assigned.solve(n3);
    EXPECT_TRUE(sameProgram(p, before));
    EXPECT_TRUE(sameElements(x1, x2));
    EXPECT_TRUE(sameElements(x1, x3));
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(n1, n3);
}

} // namespace
