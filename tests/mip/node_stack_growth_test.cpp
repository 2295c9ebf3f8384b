// A growable node stack keeps every node and its bound past the depth it
// was made with; a fixed one refuses the push.
#include "mip/NodeStack.h"
#include "mip_test_support.h"

using namespace mipt;
using QoMathLA::NodeStack;

// Runs the same pushes on both sorts of stack: the fixed one accepts 3 of 20, the growable one all
// of them.
TEST(NodeStackGrowth, GrowableStackKeepsNodesAndBoundsInOrder)
{
    const int n = 2, depth = 3, pushes = 20;
    for (bool growable : {false, true}) {
        NodeStack stack(n, depth);
        stack.growable = growable;
        Vector<double> lb = vec({0.0, 0.0}), ub = vec({9.0, 9.0});
        int pushed = 0;
        // Node t narrows variable t % 2 to [t, t + 1] and carries the bound -t, so node 5 has x[1]
        // in [5, 6]. Accepted pushes count as 1.
        for (int t = 0; t < pushes; ++t) pushed += stack.push(lb, ub, t % n, t, t + 1.0, -t);
        EXPECT_EQ(pushed, growable ? pushes : depth) << (growable ? "growable" : "fixed");
        // Bounds fall with each push, so the last accepted node has the lowest: -2 when fixed, -19
        // when growable.
        EXPECT_EQ(stack.lowestBound(), -(pushed - 1.0));
        for (int t = pushed - 1; t >= 0; --t) {
            ASSERT_FALSE(stack.empty());
            // Read before the pop, while stackTop still indexes this node.
            EXPECT_EQ(stack.nodeBound[static_cast<size_t>(stack.stackTop)], -t);
            Vector<double> l(n), u(n);
            stack.pop(l, u);
            const int k = t % n;
            EXPECT_EQ(l[k], t) << "node " << t;
            EXPECT_EQ(u[k], t + 1.0) << "node " << t;
            EXPECT_EQ(l[1 - k], 0.0) << "node " << t;
            EXPECT_EQ(u[1 - k], 9.0) << "node " << t;
        }
        EXPECT_TRUE(stack.empty());
    }
}
