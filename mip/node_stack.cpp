// The preallocated node stack of the branch and bound.
#include <cmath>

#include "containers/VectorArithmetic.h"
#include "mip/NodeStack.h"

namespace QoMathLA {

NodeStack::NodeStack(int n, int depth)
    : nodeLower(n, depth + 1), nodeUpper(n, depth + 1), stackDepth(depth)
{
    nodeLower = 0.0;
    nodeUpper = 0.0;
}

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

bool NodeStack::push(const Vector<double>& lb, const Vector<double>& ub)
{
    if (stackTop >= stackDepth) return false;
    ++stackTop;
    nodeLower.getVector(stackTop, true).copyValues(lb);
    nodeUpper.getVector(stackTop, true).copyValues(ub);
    return true;
}

bool NodeStack::push(const Vector<double>& lb, const Vector<double>& ub, int k, double lo,
                     double hi)
{
    if (!push(lb, ub)) return false;
    nodeLower(k, stackTop) = lo;
    nodeUpper(k, stackTop) = hi;
    return true;
}

void NodeStack::pop(Vector<double>& lb, Vector<double>& ub)
{
    lb.copyValues(nodeLower.getVector(stackTop, true));
    ub.copyValues(nodeUpper.getVector(stackTop, true));
    --stackTop;
}

} // namespace QoMathLA
