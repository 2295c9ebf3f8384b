// Free columns x_j with a single entry a (in row i) and no Hessian entry.
// Minimising over x_j alone puts the row at the side that the cost q_j
// pushes it to, with the row multiplier y_i = -q_j / a fixed: the row
// becomes the definition x_j = (b - rest) / a, the costs of the row's other
// columns take y_i a_ik, and row and column go. When q_j = 0 the row binds
// nothing (x_j absorbs any activity). Rows whose side in that direction is
// infinite (an unbounded objective, if feasible) are left to the solver.
#include "qp/presolve/presolve_work.h"

namespace QoMathLA {
namespace presolve {

bool freeColumnSingletons(Work& w)
{
    bool changed = false;
    for (int j = 0; j < w.n; ++j) {
        if (!w.colAlive[j] || w.colCount[j] != 1 || w.pCount[j] != 0 || w.pDiag[j] != 0.0) continue;
        if (!std::isinf(w.lb[j]) || !std::isinf(w.ub[j]) || w.lb[j] > 0 || w.ub[j] < 0) continue;
        int i = -1;
        double a = 0.0;
        for (int k = w.colStart[j]; k < w.colStart[j + 1]; ++k)
            if (w.rowAlive[w.colRow[k]]) {
                i = w.colRow[k];
                a = w.colVal[k];
            }
        if (a == 0.0 || std::fabs(a) < 1e-8 * std::max(1.0, std::fabs(w.q[j]))) continue;
        const double y = -w.q[j] / a;
        double b = 0.0;
        if (y > 0) b = w.u[i];
        else if (y < 0) b = w.l[i];
        if (!std::isfinite(b)) continue;
        PresolveStep s;
        s.rule = PresolveRule::FreeColumnSingleton;
        s.row = i;
        s.col = j;
        s.coef = a;
        s.value = b;
        s.qStage = w.q[j];
        s.lower = w.l[i];
        s.upper = w.u[i];
        w.steps.push_back(s);
        if (y != 0.0) {
            for (int k = w.rowStart[i]; k < w.rowStart[i + 1]; ++k) {
                const int c = w.rowCol[k];
                if (c != j && w.colAlive[c]) w.q[c] += y * w.rowVal[k];
            }
            w.c0 -= y * b;
        }
        ++w.report->rowsRemoved[static_cast<int>(PresolveRule::FreeColumnSingleton)];
        ++w.report->columnsRemoved[static_cast<int>(PresolveRule::FreeColumnSingleton)];
        w.removeRow(i);
        w.removeColumn(j);
        changed = true;
    }
    return changed;
}

} // namespace presolve
} // namespace QoMathLA
