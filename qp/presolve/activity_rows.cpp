// Rows judged by their activity bounds: with every live column within its
// bounds, a_i x lies in [L, U].
//   L > u or U < l (beyond the tolerance): infeasible;
//   L >= u (or U <= l) up to the tolerance: a forcing row, every column is
//     fixed at the bound that gives L (or U), and the row goes;
//   L >= l: the lower side is implied and dropped; U <= u likewise the
//     upper side; a row with no side left goes.
// Postsolve gives a forcing row the multiplier that makes every fixed
// column's bound multiplier of the right sign.
#include <sstream>

#include "qp/presolve/presolve_work.h"

namespace QoMathLA {
namespace presolve {

namespace {

struct Activity {
    double low = 0.0, high = 0.0;  // over the finite terms
    int lowInf = 0, highInf = 0;   // infinite terms
    double size = 0.0;             // sum of |terms|, for the rounding error
};

Activity activity(const Work& w, int i)
{
    Activity a;
    for (int k = w.rowStart[i]; k < w.rowStart[i + 1]; ++k) {
        const int j = w.rowCol[k];
        if (!w.colAlive[j]) continue;
        const double v = w.rowVal[k];
        if (v == 0.0) continue;
        const double atLb = v * w.lb[j], atUb = v * w.ub[j];
        const double lo = v > 0 ? atLb : atUb, hi = v > 0 ? atUb : atLb;
        if (std::isinf(lo)) ++a.lowInf;
        else {
            a.low += lo;
            a.size += std::fabs(lo);
        }
        if (std::isinf(hi)) ++a.highInf;
        else {
            a.high += hi;
            a.size += std::fabs(hi);
        }
    }
    return a;
}

// Fixes the columns of row i at the bounds that give its lowest (side +1:
// the row sits at u) or highest (side -1: at l) activity, and removes it.
void force(Work& w, int i, int side)
{
    PresolveStep s;
    s.rule = PresolveRule::ForcingRow;
    s.row = i;
    s.side = side;
    s.lower = w.l[i];
    s.upper = w.u[i];
    s.first = static_cast<int>(w.forcedColumns.size());
    for (int k = w.rowStart[i]; k < w.rowStart[i + 1]; ++k) {
        const int j = w.rowCol[k];
        const double v = w.rowVal[k];
        if (!w.colAlive[j] || v == 0.0) continue;
        if (w.lb[j] == w.ub[j]) {
            // already fixed: its multiplier takes the row's share, nothing more
            w.forcedColumns.push_back(-j - 1);
            continue;
        }
        const bool atLower = (v > 0) == (side > 0);
        if (atLower) w.ub[j] = w.lb[j];
        else w.lb[j] = w.ub[j];
        w.forcedColumns.push_back(j);
    }
    s.count = static_cast<int>(w.forcedColumns.size()) - s.first;
    w.steps.push_back(s);
    ++w.report->rowsRemoved[static_cast<int>(PresolveRule::ForcingRow)];
    w.removeRow(i);
}

} // namespace

bool activityRows(Work& w, bool redundant, bool forcing)
{
    bool changed = false;
    for (int i = 0; i < w.m && !w.infeasible; ++i) {
        if (!w.rowAlive[i] || w.rowCount[i] == 0) continue;
        const Activity a = activity(w, i);
        const double err = 1e-14 * a.size;
        const double l = w.l[i], u = w.u[i];
        const bool lowFinite = a.lowInf == 0, highFinite = a.highInf == 0;
        if ((lowFinite && a.low > u + w.tolerance(u) + err) || (highFinite && a.high < l - w.tolerance(l) - err)) {
            std::ostringstream s;
            s << "row " << i << " needs " << l << " <= a x <= " << u << " but the bounds of its columns give ["
              << (lowFinite ? a.low : -inf) << ", " << (highFinite ? a.high : inf) << "]";
            w.setInfeasible(PresolveRule::ForcingRow, i, -1, s.str());
            return changed;
        }
        auto close = [err](double side) { return 1e-12 * std::max(1.0, std::fabs(side)) + err; };
        if (forcing && lowFinite && std::isfinite(u) && a.low >= u - close(u)) {
            force(w, i, +1);
            changed = true;
            continue;
        }
        if (forcing && highFinite && std::isfinite(l) && a.high <= l + close(l)) {
            force(w, i, -1);
            changed = true;
            continue;
        }
        if (!redundant) continue;
        // a side is dropped only when implied exactly (up to rounding)
        if (std::isfinite(l) && lowFinite && a.low >= l + err && l != u) {
            w.l[i] = -inf;
            ++w.report->sidesDropped;
            changed = true;
        }
        if (std::isfinite(u) && highFinite && a.high <= u - err && l != u) {
            w.u[i] = inf;
            ++w.report->sidesDropped;
            changed = true;
        }
        if (std::isinf(w.l[i]) && std::isinf(w.u[i])) {
            w.dropRow(i, PresolveRule::RedundantRow);
            changed = true;
        }
    }
    return changed;
}

} // namespace presolve
} // namespace QoMathLA
