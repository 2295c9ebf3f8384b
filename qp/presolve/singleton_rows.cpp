// Rows with one live entry a x_j: l <= a x_j <= u becomes a bound of x_j.
// Postsolve gives the row the bound multiplier of each side it tightened.
#include <sstream>

#include "qp/presolve/presolve_work.h"

namespace QoMathLA {
namespace presolve {

bool singletonRows(Work& w)
{
    bool changed = false;
    for (int i = 0; i < w.m && !w.infeasible; ++i) {
        if (!w.rowAlive[i] || w.rowCount[i] != 1) continue;
        int j = -1;
        double a = 0.0;
        for (int k = w.rowStart[i]; k < w.rowStart[i + 1]; ++k)
            if (w.colAlive[w.rowCol[k]]) {
                j = w.rowCol[k];
                a = w.rowVal[k];
            }
        if (a == 0.0) {
            // a stored zero: the row is empty in effect
            if (w.l[i] > w.tolerance(w.l[i]) || w.u[i] < -w.tolerance(w.u[i])) {
                std::ostringstream m;
                m << "row " << i << " has only a zero entry but needs " << w.l[i] << " <= 0 <= " << w.u[i];
                w.setInfeasible(PresolveRule::EmptyRow, i, -1, m.str());
                return changed;
            }
            w.dropRow(i, PresolveRule::EmptyRow);
            changed = true;
            continue;
        }
        double lo = a > 0 ? w.l[i] / a : w.u[i] / a;
        double hi = a > 0 ? w.u[i] / a : w.l[i] / a;
        PresolveStep s;
        s.rule = PresolveRule::SingletonRow;
        s.row = i;
        s.col = j;
        s.coef = a;
        s.lower = w.l[i];
        s.upper = w.u[i];
        if (lo > w.lb[j]) {
            s.lowerTightened = true;
            w.lb[j] = lo;
            ++w.report->boundsTightened;
        }
        if (hi < w.ub[j]) {
            s.upperTightened = true;
            w.ub[j] = hi;
            ++w.report->boundsTightened;
        }
        if (w.lb[j] > w.ub[j]) {
            if (w.lb[j] - w.ub[j] > w.tolerance(std::max(std::fabs(w.lb[j]), std::fabs(w.ub[j])))) {
                std::ostringstream m;
                m << "row " << i << " bounds column " << j << " to [" << lo << ", " << hi
                  << "], which leaves nothing of its bounds";
                w.setInfeasible(PresolveRule::SingletonRow, i, j, m.str());
                return changed;
            }
            // a crossing within the tolerance closes at the row's side
            if (s.lowerTightened) w.ub[j] = w.lb[j];
            else w.lb[j] = w.ub[j];
        }
        w.steps.push_back(s);
        ++w.report->rowsRemoved[static_cast<int>(PresolveRule::SingletonRow)];
        w.removeRow(i);
        changed = true;
    }
    return changed;
}

} // namespace presolve
} // namespace QoMathLA
