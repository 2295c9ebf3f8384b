// Columns whose bounds are equal: substituted into the rows and the
// objective, and removed.
#include "qp/presolve/presolve_work.h"

namespace QoMathLA {
namespace presolve {

bool fixedColumns(Work& w)
{
    bool changed = false;
    for (int j = 0; j < w.n; ++j) {
        if (!w.colAlive[j] || w.lb[j] != w.ub[j]) continue;
        if (!std::isfinite(w.lb[j])) {
            w.setInfeasible(PresolveRule::FixedColumn, -1, j,
                            "column " + std::to_string(j) + " has both bounds at the same infinity");
            return changed;
        }
        w.fixColumn(j, w.lb[j], PresolveRule::FixedColumn);
        changed = true;
    }
    return changed;
}

} // namespace presolve
} // namespace QoMathLA
