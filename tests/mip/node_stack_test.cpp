// The node stack: its depth from the integer ranges, last in first out,
// and the refusal of a push beyond its depth.
#include "mip/NodeStack.h"
#include "mip_test_support.h"

using namespace mipt;

namespace {

// The expected depth is the number of integer variables, plus log2(upper - lower + 1) for each of
// them, plus 1, rounded up. For [0, 3] and [0, 2] that is 2 + 2 + 1.58 + 1 = 6.58, so 7.
TEST(NodeStack, DepthFromTheIntegerRanges)
{
    struct Case { const char* what; Vector<double> lb, ub; Vector<int> k; int depth; };
    const Case cases[] = {
        {"one variable in [0, 3]: 1 + log2(4) + 1", vec({0}), vec({3}), kinds({1}), 4},
        {"[0, 3] and [0, 2]: 2 + 2 + log2(3) + 1, rounded up", vec({0, 0}), vec({3, 2}),
         kinds({1, 1}), 7},
        {"continuous variables do not count", vec({0, -100}), vec({3, 100}), kinds({1, 0}), 4},
        {"[0.2, 0.8]: 1 + log2(1.6) + 1, rounded up", vec({0.2}), vec({0.8}), kinds({3}), 3},
        {"[0, 6]: 1 + log2(7) + 1, rounded up", vec({0}), vec({6}), kinds({-1}), 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QoMathLA::NodeStack::depthFor(c.lb, c.ub, c.k), c.depth) << c.what;
}

TEST(NodeStack, LastPushedIsFirstPoppedAndAFullStackRefuses)
{
    QoMathLA::NodeStack stack(2, 2);
    const Vector<double> lb = vec({0, 0}), ub = vec({3, 3});
    EXPECT_TRUE(stack.empty());
    EXPECT_TRUE(stack.push(lb, ub));
    // The extra arguments replace the bounds of one variable, counted from 0: variable 1 becomes
    // [2, 2], so the pop below returns (0, 2) and (3, 2).
    EXPECT_TRUE(stack.push(lb, ub, 1, 2.0, 2.0));
    // The pops that follow also show that the refused push left both stored nodes as they were.
    EXPECT_FALSE(stack.push(lb, ub)) << "depth 2 holds two nodes";
    Vector<double> l(2), u(2);
    stack.pop(l, u);
    EXPECT_TRUE(sameElements(l, vec({0, 2})));
    EXPECT_TRUE(sameElements(u, vec({3, 2})));
    stack.pop(l, u);
    EXPECT_TRUE(sameElements(l, lb));
    EXPECT_TRUE(sameElements(u, ub));
    EXPECT_TRUE(stack.empty());
}

} // namespace
