#pragma once
#include <limits>
#include <vector>

#include "containers/Matrix.h"
#include "containers/Vector.h"

namespace QoMathLA {

// The node stack of the branch and bound, allocated once: column t of
// nodeLower and nodeUpper holds the bounds of the node at stack position t,
// positions 1 .. stackDepth (column 0 is never used); stackTop 0 is empty.
class NodeStack {
public:
    Matrix<double> nodeLower;
    Matrix<double> nodeUpper;
    int stackDepth = 0;
    int stackTop = 0;
    // Position t's lower bound on the objective of its node (its parent's
    // relaxation value); entry 0 unused.
    std::vector<double> nodeBound;
    // A full stack doubles its depth instead of refusing a push.
    bool growable = false;

    // An empty stack of `depth` positions for n variables, all bounds 0.0.
    NodeStack(int n, int depth);

    // ceil(nInt + sum of log2(xub_i - xlb_i + 1) + 1) over the variables
    // with kinds[i] != 0, truncated: enough positions for a depth-first
    // search that bisects the integer ranges.
    static int depthFor(const Vector<double>& xlb, const Vector<double>& xub,
                        const Vector<int>& kinds);

    bool empty() const { return stackTop < 1; }

    // Pushes the node (lb, ub) with the range of variable k replaced by
    // [lo, hi]. Returns false, pushing nothing, when the stack is full.
    bool push(const Vector<double>& lb, const Vector<double>& ub, int k, double lo, double hi,
              double bound = -std::numeric_limits<double>::infinity());
    // Pushes (lb, ub) unchanged.
    bool push(const Vector<double>& lb, const Vector<double>& ub,
              double bound = -std::numeric_limits<double>::infinity());
    // The smallest bound of the nodes on the stack (+inf when empty).
    double lowestBound() const;

    // Copies the top node into lb and ub (n entries each) and removes it.
    void pop(Vector<double>& lb, Vector<double>& ub);
};

} // namespace QoMathLA
