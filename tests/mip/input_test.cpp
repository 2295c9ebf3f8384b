// Variable kinds, the empty program, and the problems refused before
// anything is solved.
#include <cmath>
#include <limits>

#include "mip_test_support.h"

using namespace mipt;

namespace {

// Empty fixture: it gives these tests a suite name of their own while each still runs in a scratch
// directory, where the logs of their solves land.
class IntegerProgramKinds : public ScratchDirTest {};

// f = x^2 - 2.8 x has its relaxed minimum at 1.4, so an answer of exactly 1.0 shows the kind was
// treated as integer: f(1) = -1.8 beats f(2) = -1.6. The four nodes are the root, [1, 1], [0, 0]
// and [2, 3].
TEST_F(IntegerProgramKinds, EveryKindButZeroAndTwoIsInteger)
{
    for (int kind : {1, 3, -1}) {
        // A matrix of no rows but one column states "no constraints" while its column count still
        // agrees with c.
        IntegerProgram p = program(mat(1, 1, {2.0}), vec({-2.8}), vec({3.0}), vec({0.0}),
                                   Matrix<double>(0, 1), Vector<double>(), kinds({kind}));
        int nodes = 0;
        const VectorSoft<double> x = p.solve(nodes);
        EXPECT_EQ(x[0], 1.0) << "kind " << kind;
        EXPECT_EQ(nodes, 4) << "kind " << kind;
    }
}

// The count starts at 3 rather than 0, so a solve that resets it would be noticed.
TEST_F(IntegerProgramKinds, DefaultObjectSolvesToNothing)
{
    IntegerProgram p;
    int nodes = 3;
    const VectorSoft<double> x = p.solve(nodes);
    EXPECT_EQ(x.getSize(), 0);
    EXPECT_EQ(nodes, 3);
}

class IntegerProgramInput : public ScratchDirTest {};

// Each case breaks one thing in an otherwise sound two-variable problem. Sizes that disagree are
// expected as code 5, unusable bounds as code 12, and a refusal must leave no trace in the count,
// the log counter, the directory or the program.
TEST_F(IntegerProgramInput, BadProblemsAreRefusedBeforeAnythingIsSolved)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        int code;
        IntegerProgram p;
    };
    const Matrix<double> Q2 = mat(2, 2, {2, 0, 0, 2}), A2 = mat(1, 2, {1, 1});
    // In the bound cases the bad entry sits on a variable whose kind is not 0, since finite bounds
    // are demanded of those. The width 1e308 - (-1e308) overflows to infinity although both ends
    // are finite.
    const Case cases[] = {
        {"Q of another order than c", 5,
         program(mat(1, 1, {2}), vec({-1, -1}), vec({3, 3}), vec({0, 0}), A2, vec({4}), kinds({1, 1}))},
        {"upper bounds too short", 5,
         program(Q2, vec({-1, -1}), vec({3}), vec({0, 0}), A2, vec({4}), kinds({1, 1}))},
        {"lower bounds too long", 5,
         program(Q2, vec({-1, -1}), vec({3, 3}), vec({0, 0, 0}), A2, vec({4}), kinds({1, 1}))},
        {"kinds too short", 5,
         program(Q2, vec({-1, -1}), vec({3, 3}), vec({0, 0}), A2, vec({4}), kinds({1}))},
        {"A with three columns", 5,
         program(Q2, vec({-1, -1}), vec({3, 3}), vec({0, 0}), mat(1, 3, {1, 1, 1}), vec({4}),
                 kinds({1, 1}))},
        {"b shorter than the rows of A", 5,
         program(Q2, vec({-1, -1}), vec({3, 3}), vec({0, 0}), A2, Vector<double>(), kinds({1, 1}))},
        {"infinite upper bound of an integer", 12,
         program(Q2, vec({-1, -1}), vec({3, inf}), vec({0, 0}), A2, vec({4}), kinds({0, 1}))},
        {"NaN lower bound of an integer", 12,
         program(Q2, vec({-1, -1}), vec({3, 3}), vec({nan, 0}), A2, vec({4}), kinds({1, 0}))},
        {"inverted bounds of an integer", 12,
         program(Q2, vec({-1, -1}), vec({3, 3}), vec({0, 3.5}), A2, vec({4}), kinds({0, 1}))},
        {"range too wide to count", 12,
         program(Q2, vec({-1, -1}), vec({1e308, 3}), vec({-1e308, 0}), A2, vec({4}), kinds({1, 0}))},
        {"infinite upper bound of a semi-continuous", 12,
         program(Q2, vec({-1, -1}), vec({inf, 3}), vec({1, 0}), A2, vec({4}), kinds({2, 0}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Solving a copy keeps c.p as the untouched reference for the comparison at the end of the
        // loop.
        IntegerProgram p(c.p);
        const int counter = QoMathLA::ipLogCounter.load();
        int nodes = 42;
        try {
            p.solve(nodes);
            // Reached if solve returns normally; the failure is recorded and the remaining cases
            // still run.
            ADD_FAILURE() << "expected xmsg " << c.code;
        } catch (const QoMathLA::xmsg& e) {
            EXPECT_EQ(e.code, c.code) << e.message;
            // rfind with start 0 can match at the front alone, so this is a prefix test.
            EXPECT_EQ(e.message.rfind("IntegerProgram solve", 0), 0u) << e.message;
        }
        EXPECT_EQ(nodes, 42);
        EXPECT_EQ(QoMathLA::ipLogCounter.load(), counter) << "no log was started";
        EXPECT_EQ(fileCount(dir), 0);
        // The NaN bound compares equal here because sameElements pairs NaN with NaN.
        EXPECT_TRUE(sameProgram(p, c.p));
    }
}

// The variables are separable: the first is the 1.4 example rounded to 1, the second minimises x^2
// + x at -0.5, far inside its bounds.
TEST_F(IntegerProgramInput, UnboundedContinuousVariablesAreTheCallersChoice)
{
    // Only integer and semi-continuous variables need finite bounds; a
    // large finite bound on a continuous one is solved as given.
    IntegerProgram p = program(mat(2, 2, {2, 0, 0, 2}), vec({-2.8, 1}), vec({3, 1e6}),
                               vec({0, -1e6}), Matrix<double>(0, 2), Vector<double>(), kinds({1, 0}));
    int nodes = 0;
    const VectorSoft<double> x = p.solve(nodes);
    // An integer variable is expected to come back exactly, a continuous one within a tolerance.
    EXPECT_EQ(x[0], 1.0);
    EXPECT_NEAR(x[1], -0.5, 1e-6);
}

} // namespace
