// The interior-point starting point.
#include "qp/interior_point.h"

namespace QoMathLA {
namespace qp {

// w = 0; for each inequality row a multiplier and then a slack, each
// 100 + 1e-5 r from the fixed seed, so every call with the same sizes starts
// at the same point; lam_eq = 0.
QpIterate startingPoint(int n, int m, int meq)
{
    QpIterate x(n, m, meq);
    fillStartingPoint(x, meq);
    return x;
}

void fillStartingPoint(QpIterate& x, int meq)
{
    const int nineq = x.t.getSize();
    int seed[4] = {19, 37, 339, 411};
    x.w.fill(0.0);
    for (int i = 0; i < nineq; ++i) {
        x.lam[meq + i] = startValue + startPerturbation * dlaran(seed);
        x.t[i] = startValue + startPerturbation * dlaran(seed);
    }
    for (int i = 0; i < meq; ++i) x.lam[i] = 0.0;
}

} // namespace qp
} // namespace QoMathLA
