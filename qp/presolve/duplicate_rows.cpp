// Rows that are multiples of another: a_k = alpha a_i over the live
// columns. Row k's sides, divided by alpha, are merged into row i's, and row
// k goes. Rows are grouped by a hash of their pattern and of their values
// scaled by the first entry, then compared entry by entry.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <unordered_map>

#include "qp/presolve/presolve_work.h"

namespace QoMathLA {
namespace presolve {

namespace {

struct RowView {
    std::vector<int> cols;
    std::vector<double> vals;  // divided by the first entry
    double first = 0.0;
};

RowView liveRow(const Work& w, int i)
{
    RowView r;
    for (int k = w.rowStart[i]; k < w.rowStart[i + 1]; ++k)
        if (w.colAlive[w.rowCol[k]] && w.rowVal[k] != 0.0) {
            if (r.cols.empty()) r.first = w.rowVal[k];
            r.cols.push_back(w.rowCol[k]);
            r.vals.push_back(w.rowVal[k] / r.first);
        }
    return r;
}

std::uint64_t hashRow(const RowView& r)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    for (size_t k = 0; k < r.cols.size(); ++k) {
        mix(static_cast<std::uint64_t>(r.cols[k]));
        // values rounded to about 10 digits, so that equal-up-to-rounding rows meet
        const float f = static_cast<float>(r.vals[k]);
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        mix(bits >> 4);
    }
    return h;
}

bool sameRow(const RowView& a, const RowView& b)
{
    if (a.cols != b.cols) return false;
    for (size_t k = 0; k < a.vals.size(); ++k)
        if (std::fabs(a.vals[k] - b.vals[k]) > 1e-12 * std::max(1.0, std::fabs(a.vals[k]))) return false;
    return true;
}

} // namespace

bool duplicateRows(Work& w)
{
    std::unordered_map<std::uint64_t, std::vector<int>> groups;
    std::vector<RowView> views(w.m);
    for (int i = 0; i < w.m; ++i) {
        if (!w.rowAlive[i] || w.rowCount[i] < 2) continue;
        views[i] = liveRow(w, i);
        if (views[i].cols.size() < 2) continue;
        groups[hashRow(views[i])].push_back(i);
    }
    bool changed = false;
    // rows in index order, so that the result does not depend on the hash
    std::vector<int> order;
    for (const auto& g : groups)
        if (g.second.size() > 1) order.push_back(g.second.front());
    std::sort(order.begin(), order.end());
    for (int head : order) {
        const std::vector<int>& g = groups[hashRow(views[head])];
        for (size_t a = 0; a < g.size(); ++a) {
            const int i = g[a];
            if (!w.rowAlive[i]) continue;
            for (size_t b = a + 1; b < g.size(); ++b) {
                const int k = g[b];
                if (!w.rowAlive[k] || !sameRow(views[i], views[k])) continue;
                const double alpha = views[k].first / views[i].first;
                const double lo = alpha > 0 ? w.l[k] / alpha : w.u[k] / alpha;
                const double hi = alpha > 0 ? w.u[k] / alpha : w.l[k] / alpha;
                PresolveStep s;
                s.rule = PresolveRule::DuplicateRow;
                s.row = k;
                s.other = i;
                s.coef = alpha;
                s.lower = w.l[k];
                s.upper = w.u[k];
                if (lo > w.l[i]) {
                    s.lowerTightened = true;
                    w.l[i] = lo;
                }
                if (hi < w.u[i]) {
                    s.upperTightened = true;
                    w.u[i] = hi;
                }
                if (w.l[i] > w.u[i]) {
                    if (w.l[i] - w.u[i] > w.tolerance(std::max(std::fabs(w.l[i]), std::fabs(w.u[i])))) {
                        std::ostringstream m;
                        m << "row " << k << " is " << alpha << " times row " << i
                          << " but their sides leave no common value";
                        w.setInfeasible(PresolveRule::DuplicateRow, k, -1, m.str());
                        return changed;
                    }
                    if (s.lowerTightened) w.u[i] = w.l[i];
                    else w.l[i] = w.u[i];
                }
                w.steps.push_back(s);
                ++w.report->rowsRemoved[static_cast<int>(PresolveRule::DuplicateRow)];
                w.removeRow(k);
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace presolve
} // namespace QoMathLA
