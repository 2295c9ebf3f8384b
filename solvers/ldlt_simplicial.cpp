// Up-looking simplicial LDL' for very sparse factors, straight into the
// solves' column storage: row k of L is the sparse triangular solve of the
// rows above with column k of P A P' (its pattern, the row subtree of k,
// found by walking the elimination tree), each of its entries appended to
// its column in row order, then the pivot of row k. No supernodal blocks,
// no update matrices, no gathering: on a factor of one- and two-column
// supernodes the bookkeeping of those costs more than the flops.
#include <cmath>
#include <vector>

#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {
namespace ldlt {

void simplicialInput(int n, const int* rowStart, const int* colIndex, const int* perm,
                     SimplicialInput& out)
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
}

int factorizeSimplicial(int n, const SimplicialInput& in, const int* parent, const double* a,
                        const PivotRule& rule, Columns& columns, double* pivots, double* y,
                        int* flag, int* pattern, int* filled)
{
    const int* start = columns.start.data();
    double* value = columns.value.data();
    int replaced = 0;
    for (int k = 0; k < n; ++k) {
        flag[k] = k;
        filled[k] = 0;
        double d = 0.0;
        int top = n;
        for (int q = in.start[k]; q < in.start[k + 1]; ++q) {
            const int i = in.row[q];
            if (i == k) {
                d += a[in.source[q]];
                continue;
            }
            y[i] += a[in.source[q]];
            // The path from i up to the part of the row subtree already seen.
            int len = 0;
            for (int t = i; flag[t] != k; t = parent[t]) {
                pattern[len++] = t;
                flag[t] = k;
            }
            while (len > 0) pattern[--top] = pattern[--len];
        }
        double size = std::fabs(d);
        for (int p = top; p < n; ++p) {
            const int t = pattern[p];
            const double yt = y[t];
            y[t] = 0.0;
            const int p0 = start[t], end = p0 + 1 + filled[t];
            for (int q = p0 + 1; q < end; ++q) y[columns.row[q]] -= value[q] * yt;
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
