// The preallocated node stack of the branch and bound.
#include <cmath>

#include "containers/VectorArithmetic.h"
#include "mip/NodeStack.h"

namespace QoMathLA {

// Keeps the open nodes of a depth-first search, each a box of bounds with a bound on its value, in
// columns 1 to stackTop; column 0 stays idle, hence depth + 1 columns. push copies a box in and
// pop copies the latest one out. A full stack refuses the push or, if growable, moves to larger
// matrices.
NodeStack::NodeStack(int n, int depth)
    : nodeLower(n, depth + 1), nodeUpper(n, depth + 1), stackDepth(depth),
      nodeBound(static_cast<size_t>(depth) + 1, 0.0)
{
    nodeLower = 0.0;
    nodeUpper = 0.0;
}

// Adds 1 + log2(number of integer values) for each integer variable, plus 1, rounded up. Two 0/1
// variables give 2 + (1 + 1) + 1 = 5. Each upper bound must be at least its lower bound, or the
// logarithm has no usable value.
int NodeStack::depthFor(const Vector<double>& xlb, const Vector<double>& xub,
                        const Vector<int>& kinds)
{
    const int n = kinds.getSize();
    int nInt = 0;
    for (int i = 0; i < n; ++i) nInt += kinds[i] != 0;
    if (nInt == 0) return 1;
    Vector<double> width(nInt);
    for (int i = 0, j = 0; i < n; ++i)
        if (kinds[i] != 0) width[j++] = xub[i] - xlb[i] + 1.0;
    log2(width);  // in place
    return static_cast<int>(std::ceil(nInt + width.sum() + 1.0));
}

bool NodeStack::push(const Vector<double>& lb, const Vector<double>& ub, double bound)
{
    if (stackTop >= stackDepth) {
        if (!growable) return false;
        // Depth 5 becomes 11; the occupied columns keep their places.
        const int n = nodeLower.getRows(), depth = 2 * stackDepth + 1;
        Matrix<double> lower(n, depth + 1), upper(n, depth + 1);
        lower = 0.0;
        upper = 0.0;
        for (int t = 1; t <= stackTop; ++t) {
            lower.getVector(t, true).copyValues(nodeLower.getVector(t, true));
            upper.getVector(t, true).copyValues(nodeUpper.getVector(t, true));
        }
        nodeLower = lower;
        nodeUpper = upper;
        nodeBound.resize(static_cast<size_t>(depth) + 1, 0.0);
        stackDepth = depth;
    }
    ++stackTop;
    nodeBound[static_cast<size_t>(stackTop)] = bound;
    nodeLower.getVector(stackTop, true).copyValues(lb);
    nodeUpper.getVector(stackTop, true).copyValues(ub);
    return true;
}

bool NodeStack::push(const Vector<double>& lb, const Vector<double>& ub, int k, double lo,
                     double hi, double bound)
{
    if (!push(lb, ub, bound)) return false;
    // Only the stored copy is narrowed, so the caller's lb and ub can serve for the other child.
    nodeLower(k, stackTop) = lo;
    nodeUpper(k, stackTop) = hi;
    return true;
}

double NodeStack::lowestBound() const
{
    // An empty stack gives infinity. A popped node no longer counts, so its bound has to be
    // considered separately.
    double b = std::numeric_limits<double>::infinity();
    for (int t = 1; t <= stackTop; ++t) b = std::fmin(b, nodeBound[static_cast<size_t>(t)]);
    return b;
}

// The stack must not be empty; this is not checked here.
void NodeStack::pop(Vector<double>& lb, Vector<double>& ub)
{
    lb.copyValues(nodeLower.getVector(stackTop, true));
    ub.copyValues(nodeUpper.getVector(stackTop, true));
    --stackTop;
}

} // namespace QoMathLA
