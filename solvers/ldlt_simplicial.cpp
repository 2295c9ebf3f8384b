// Up-looking simplicial LDL' for very sparse factors, straight into the
// solves' column storage: row k of L is the sparse triangular solve of the
// rows above with column k of P A P' (over its pattern, the row subtree of
// k, found once by walking the elimination tree), each of its entries
// appended to its column in row order, then the pivot of row k. No supernodal blocks,
// no update matrices, no gathering: on a factor of one- and two-column
// supernodes the bookkeeping of those costs more than the flops.
#include <algorithm>
#include <cmath>
#include <vector>

#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {
namespace ldlt {

void simplicialInput(int n, const int* rowStart, const int* colIndex, const int* perm,
                     const int* parent, SimplicialInput& out)
{
    std::vector<int> pinv(n);
    for (int p = 0; p < n; ++p) pinv[perm[p]] = p;
    out.start.assign(n + 1, 0);
    for (int i = 0; i < n; ++i)
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p)
            ++out.start[std::max(pinv[i], pinv[colIndex[p]]) + 1];
    for (int k = 0; k < n; ++k) out.start[k + 1] += out.start[k];
    std::vector<int> next(out.start.begin(), out.start.end() - 1);
    out.row.resize(out.start[n]);
    out.source.resize(out.start[n]);
    for (int i = 0; i < n; ++i)
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) {
            const int a = pinv[i], b = pinv[colIndex[p]];
            const int q = next[std::max(a, b)]++;
            out.row[q] = std::min(a, b);
            out.source[q] = p;
        }
    // The pattern of each row of L (its row subtree) in an order in which
    // every column comes after the columns it depends on: for each entry
    // of the row's column of P A P', the path up the tree to what the row
    // has seen already, paths stacked so that the later ones come first.
    std::vector<int> flag(n, -1), path(n), stack(n);
    out.patternStart.assign(n + 1, 0);
    out.pattern.clear();
    for (int k = 0; k < n; ++k) {
        flag[k] = k;
        int top = n;
        for (int q = out.start[k]; q < out.start[k + 1]; ++q) {
            int len = 0;
            for (int t = out.row[q]; flag[t] != k; t = parent[t]) {
                path[len++] = t;
                flag[t] = k;
            }
            while (len > 0) stack[--top] = path[--len];
        }
        out.pattern.insert(out.pattern.end(), stack.begin() + top, stack.end());
        out.patternStart[k + 1] = static_cast<int>(out.pattern.size());
    }
}

int factorizeSimplicial(int n, const SimplicialInput& in, const double* a, const PivotRule& rule,
                        Columns& columns, double* pivots, double* y, int* filled)
{
    const int* start = columns.start.data();
    const int* row = columns.row.data();
    double* value = columns.value.data();
    int replaced = 0;
    for (int k = 0; k < n; ++k) {
        filled[k] = 0;
        double d = 0.0;
        for (int q = in.start[k]; q < in.start[k + 1]; ++q) {
            const int i = in.row[q];
            if (i == k)
                d += a[in.source[q]];
            else
                y[i] += a[in.source[q]];
        }
        double size = std::fabs(d);
        for (int p = in.patternStart[k]; p < in.patternStart[k + 1]; ++p) {
            const int t = in.pattern[p];
            const double yt = y[t];
            y[t] = 0.0;
            const int p0 = start[t], end = p0 + 1 + filled[t];
            for (int q = p0 + 1; q < end; ++q) y[row[q]] -= value[q] * yt;
            const double l = yt * value[p0];  // y_t / d_t
            d -= l * yt;
            size += l * l * std::fabs(pivots[t]);
            value[end] = l;
            ++filled[t];
        }
        bool wasReplaced;
        if (!acceptPivot(d, size, rule.sign[k], rule, wasReplaced)) return -1 - k;
        replaced += wasReplaced;
        pivots[k] = d;
        value[start[k]] = 1.0 / d;
    }
    return replaced;
}

} // namespace ldlt
} // namespace QoMathLA
