// Empty rows (their sides must hold 0) and empty columns (in no live row
// and coupled to no live column through P: each is a one-variable QP over
// its bounds).
#include <sstream>

#include "qp/presolve/presolve_work.h"

namespace QoMathLA {
namespace presolve {

bool emptyRows(Work& w)
{
    bool changed = false;
    for (int i = 0; i < w.m && !w.infeasible; ++i) {
        if (!w.rowAlive[i] || w.rowCount[i] != 0) continue;
        if (w.l[i] > w.tolerance(w.l[i]) || w.u[i] < -w.tolerance(w.u[i])) {
            std::ostringstream s;
            s << "row " << i << " has no entries left but needs " << w.l[i] << " <= 0 <= " << w.u[i];
            w.setInfeasible(PresolveRule::EmptyRow, i, -1, s.str());
            return changed;
        }
        w.dropRow(i, PresolveRule::EmptyRow);
        changed = true;
    }
    return changed;
}

bool emptyColumns(Work& w)
{
    bool changed = false;
    for (int j = 0; j < w.n; ++j) {
        if (!w.colAlive[j] || w.colCount[j] != 0 || w.pCount[j] != 0) continue;
        // minimise 1/2 p x^2 + q x over [lb, ub]
        const double p = w.pDiag[j], c = w.q[j], lo = w.lb[j], hi = w.ub[j];
        double v;
        if (p > 0.0) v = std::min(std::max(-c / p, lo), hi);
        else if (c > 0.0) v = lo;
        else if (c < 0.0) v = hi;
        else v = std::min(std::max(0.0, lo), hi);
        // an unbounded column is left to the solver, which reports it
        if (!std::isfinite(v)) continue;
        w.fixColumn(j, v, PresolveRule::EmptyColumn);
        changed = true;
    }
    return changed;
}

} // namespace presolve
} // namespace QoMathLA
