// Relaxed supernodes of a postordered factor, their row patterns and the map
// that places the entries of A in the supernodal blocks.
#include <algorithm>
#include <climits>

#include "solvers/cholesky_supernodal.h"

namespace QoMathLA {
namespace cholesky {

namespace {

// A child supernode is merged into its parent's group when, for one of the
// tiers, the merged block has at most that many columns and the explicit
// zeros it holds stay below that fraction of the block.
bool shouldMerge(const Amalgamation& rule, long long ns, long long rows, long long zeros)
{
    const double size = 0.5 * double(ns) * double(ns + 1) + double(ns) * double(rows - ns);
    const double z = double(zeros) / size;
    for (int t = 0; t < Amalgamation::tiers; ++t)
        if (ns <= rule.columns[t] && z < rule.zeros[t]) return true;
    return false;
}

} // namespace

bool supernodalStructure(int n, const int* lowerStart, const int* lowerRow,
                         const int* source, Analysis& out, const Amalgamation& rule)
{
    const std::vector<int>& parent = out.parent;
    const std::vector<int>& colCount = out.colCount;

    // Fundamental supernodes: j + 1 continues j's supernode when it is j's
    // parent, has no other child and its column is j's without row j.
    std::vector<int> children(n, 0);
    for (int j = 0; j < n; ++j)
        if (parent[j] != -1) ++children[parent[j]];
    std::vector<int> fstart;  // first column of each fundamental supernode
    fstart.reserve(n + 1);
    for (int j = 0; j < n; ++j)
        if (j == 0 || parent[j - 1] != j || children[j] != 1 ||
            colCount[j - 1] != colCount[j] + 1)
            fstart.push_back(j);
    const int nf = static_cast<int>(fstart.size());
    fstart.push_back(n);
    std::vector<int> fof(n);  // fundamental supernode of each column
    for (int f = 0; f < nf; ++f)
        for (int j = fstart[f]; j < fstart[f + 1]; ++j) fof[j] = f;

    // Relaxed amalgamation, from the last supernode down. A group is a range
    // of fundamental supernodes closed under parents except at its top; its
    // data (columns, rows of its first column, zeros) live at the top.
    std::vector<int> top(nf), groupStart(nf);
    std::vector<long long> cols(nf), nrows(nf), zeros(nf, 0);
    for (int f = 0; f < nf; ++f) {
        top[f] = f;
        groupStart[f] = f;
        cols[f] = fstart[f + 1] - fstart[f];
        nrows[f] = colCount[fstart[f]];
    }
    for (int f = nf - 2; f >= 0; --f) {
        const int last = fstart[f + 1] - 1;
        if (parent[last] == -1) continue;
        const int g = top[fof[parent[last]]];
        if (groupStart[g] != f + 1) continue;  // the parent's group must follow f
        const long long ns = cols[f] + cols[g];
        const long long rows = cols[f] + nrows[g];
        const long long z = zeros[f] + zeros[g] + cols[f] * (rows - nrows[f]);
        if (!shouldMerge(rule, ns, rows, z)) continue;
        top[f] = g;
        groupStart[g] = f;
        cols[g] = ns;
        nrows[g] = rows;
        zeros[g] = z;
    }
    for (int f = 0; f < nf; ++f) top[f] = top[top[f]];  // groups only grow downwards

    // The supernodes are the groups, in column order.
    std::vector<int>& superStart = out.superStart;
    std::vector<int>& superOf = out.superOf;
    superStart.clear();
    superOf.assign(n, 0);
    for (int f = 0; f < nf; ++f)
        if (f == 0 || top[f] != top[f - 1]) superStart.push_back(fstart[f]);
    const int ns = static_cast<int>(superStart.size());
    superStart.push_back(n);
    for (int s = 0; s < ns; ++s)
        for (int j = superStart[s]; j < superStart[s + 1]; ++j) superOf[j] = s;
    out.nsuper = ns;

    // Supernodal tree, children listed in increasing order.
    std::vector<int> head(ns, -1), next(ns, -1);
    for (int s = ns - 1; s >= 0; --s) {
        const int p = parent[superStart[s + 1] - 1];
        if (p == -1) continue;
        next[s] = head[superOf[p]];
        head[superOf[p]] = s;
    }

    // Row patterns: a supernode's columns, then the rows below them of its
    // entries of A and of its children's patterns.
    std::vector<int>& rowStart = out.rowStart;
    std::vector<int>& rows = out.rows;
    rowStart.assign(ns + 1, 0);
    rows.clear();
    std::vector<int> mark(n, -1);
    for (int s = 0; s < ns; ++s) {
        const int k1 = superStart[s], k2 = superStart[s + 1];
        rowStart[s] = static_cast<int>(rows.size());
        for (int j = k1; j < k2; ++j) rows.push_back(j);
        for (int j = k1; j < k2; ++j)
            for (int p = lowerStart[j]; p < lowerStart[j + 1]; ++p) {
                const int i = lowerRow[p];
                if (i >= k2 && mark[i] != s) {
                    mark[i] = s;
                    rows.push_back(i);
                }
            }
        for (int c = head[s]; c != -1; c = next[c])
            for (int p = rowStart[c] + (superStart[c + 1] - superStart[c]);
                 p < rowStart[c + 1]; ++p) {
                const int i = rows[p];
                if (i >= k2 && mark[i] != s) {
                    mark[i] = s;
                    rows.push_back(i);
                }
            }
        std::sort(rows.begin() + rowStart[s] + (k2 - k1), rows.end());
        rowStart[s + 1] = static_cast<int>(rows.size());  // read by the parent
    }
    rowStart[ns] = static_cast<int>(rows.size());

    // Block positions, the largest row count and the largest update block
    // (rows from a target supernode's first row down, times the rows that
    // fall among the target's columns).
    std::vector<int>& valueStart = out.valueStart;
    valueStart.assign(ns + 1, 0);
    long long size = 0, update = 0;
    int maxRows = 0;
    for (int s = 0; s < ns; ++s) {
        const int nscol = superStart[s + 1] - superStart[s];
        const int nsrow = rowStart[s + 1] - rowStart[s];
        if (size > INT_MAX) return false;
        valueStart[s] = static_cast<int>(size);
        size += static_cast<long long>(nsrow) * nscol;
        maxRows = std::max(maxRows, nsrow);
        for (int p = nscol; p < nsrow;) {
            const int t = superOf[rows[rowStart[s] + p]];
            int q = p;
            while (q < nsrow && superOf[rows[rowStart[s] + q]] == t) ++q;
            update = std::max(update, static_cast<long long>(nsrow - p) * (q - p));
            p = q;
        }
    }
    if (size > INT_MAX) return false;
    valueStart[ns] = static_cast<int>(size);
    out.factorSize = size;
    out.updateSize = update;
    out.maxRows = maxRows;

    // Assembly map: entry q of column j goes to its row's place in j's block.
    const int na = lowerStart[n];
    out.assemblyStart.assign(ns + 1, 0);
    out.assemblySource.assign(source, source + na);
    out.assemblyTarget.assign(na, 0);
    for (int s = 0; s < ns; ++s) {
        const int k1 = superStart[s], k2 = superStart[s + 1];
        const int nsrow = rowStart[s + 1] - rowStart[s];
        for (int p = 0; p < nsrow; ++p) mark[rows[rowStart[s] + p]] = p;
        out.assemblyStart[s] = lowerStart[k1];
        for (int j = k1; j < k2; ++j)
            for (int q = lowerStart[j]; q < lowerStart[j + 1]; ++q)
                out.assemblyTarget[q] = valueStart[s] + (j - k1) * nsrow + mark[lowerRow[q]];
    }
    out.assemblyStart[ns] = na;
    return true;
}

} // namespace cholesky
} // namespace QoMathLA
