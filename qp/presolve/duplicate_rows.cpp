// Rows that are multiples of another: a_k = alpha a_i over the live
// columns. Row k's sides, divided by alpha, are merged into row i's, and row
// k goes. Rows are grouped by a hash of their pattern and of their values
// scaled by the first entry (sorted pairs of hash and row, no per-row
// storage), then compared entry by entry.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <utility>

#include "qp/presolve/presolve_work.h"

namespace QoMathLA {
namespace presolve {

namespace {

// The live nonzero entries of row i, in column order, and the first of them.
struct LiveRow {
    const Work& w;
    int i;

    // First live nonzero at or after position k of the row (rowStart[i + 1]
    // when none is left).
    int next(int k) const
    {
        const int end = w.rowStart[i + 1];
        while (k < end && !(w.colAlive[w.rowCol[k]] && w.rowVal[k] != 0.0)) ++k;
        return k;
    }
    int begin() const { return next(w.rowStart[i]); }
    int end() const { return w.rowStart[i + 1]; }
};

// The hash of a row's pattern and of its values divided by the first entry;
// `first` and `count` receive that entry and the number of live entries.
std::uint64_t hashRow(const LiveRow& r, double& first, int& count)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    first = 0.0;
    count = 0;
    for (int k = r.begin(); k < r.end(); k = r.next(k + 1)) {
        if (count++ == 0) first = r.w.rowVal[k];
        mix(static_cast<std::uint64_t>(r.w.rowCol[k]));
        // values rounded to about 10 digits, so that equal-up-to-rounding rows meet
        const float f = static_cast<float>(r.w.rowVal[k] / first);
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        mix(bits >> 4);
    }
    return h;
}

// Same live pattern and values (divided by the first entries fa, fb) equal
// to 1e-12 relative.
bool sameRow(const LiveRow& a, double fa, const LiveRow& b, double fb)
{
    int ka = a.begin(), kb = b.begin();
    for (; ka < a.end() && kb < b.end(); ka = a.next(ka + 1), kb = b.next(kb + 1)) {
        if (a.w.rowCol[ka] != b.w.rowCol[kb]) return false;
        const double va = a.w.rowVal[ka] / fa, vb = b.w.rowVal[kb] / fb;
        if (std::fabs(va - vb) > 1e-12 * std::max(1.0, std::fabs(va))) return false;
    }
    return ka >= a.end() && kb >= b.end();
}

} // namespace

bool duplicateRows(Work& w)
{
    // The same rows and live columns of the same A as a search that found
    // nothing: nothing again.
    std::vector<char>& eligible = w.scratchEligible;
    eligible.resize(static_cast<size_t>(w.m));
    for (int i = 0; i < w.m; ++i) eligible[static_cast<size_t>(i)] = w.rowAlive[i] && w.rowCount[i] >= 2;
    DuplicateRowsMemo* memo = w.duplicateMemo;
    if (memo)
        for (const DuplicateRowsMemo::Search& s : memo->none)
            if (s.rows == eligible && s.columns == w.colAlive) return false;

    // (hash, row) of every live row with two live entries or more
    std::vector<std::pair<std::uint64_t, int>>& keys = w.scratchKeys;
    std::vector<double>& first = w.scratchFirst;
    keys.clear();
    keys.reserve(static_cast<size_t>(w.m));
    first.assign(static_cast<size_t>(w.m), 0.0);
    for (int i = 0; i < w.m; ++i) {
        if (!eligible[static_cast<size_t>(i)]) continue;
        int count;
        const std::uint64_t h = hashRow(LiveRow{w, i}, first[static_cast<size_t>(i)], count);
        if (count >= 2) keys.push_back({h, i});
    }
    std::sort(keys.begin(), keys.end());
    // groups of equal hash (rows ascending within each), taken in the order
    // of their first rows, so that the result does not depend on the hash
    std::vector<std::pair<int, int>>& groups = w.scratchGroups;  // (first row, start in keys)
    groups.clear();
    for (size_t a = 0; a < keys.size();) {
        size_t b = a + 1;
        while (b < keys.size() && keys[b].first == keys[a].first) ++b;
        if (b - a > 1) groups.push_back({keys[a].second, static_cast<int>(a)});
        a = b;
    }
    if (groups.empty()) {
        constexpr size_t kept = 16;  // searches remembered (a few per run)
        if (memo && memo->none.size() < kept) memo->none.push_back({eligible, w.colAlive});
        return false;
    }
    std::sort(groups.begin(), groups.end());

    bool changed = false;
    for (const auto& group : groups) {
        const size_t start = static_cast<size_t>(group.second);
        size_t stop = start + 1;
        while (stop < keys.size() && keys[stop].first == keys[start].first) ++stop;
        for (size_t a = start; a < stop; ++a) {
            const int i = keys[a].second;
            if (!w.rowAlive[i]) continue;
            const double fi = first[static_cast<size_t>(i)];
            for (size_t b = a + 1; b < stop; ++b) {
                const int k = keys[b].second;
                const double fk = first[static_cast<size_t>(k)];
                if (!w.rowAlive[k] || !sameRow(LiveRow{w, i}, fi, LiveRow{w, k}, fk)) continue;
                const double alpha = fk / fi;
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
