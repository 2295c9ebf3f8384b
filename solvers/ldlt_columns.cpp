// The exact column patterns of L for the solves: row k of L has an entry in
// column t exactly when t lies on the path of the elimination tree from
// some j with a_kj != 0, j < k, up to k (the row subtree of k). One walk per
// row, marking what it has seen, visits each entry of L once.
#include <vector>

#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {
namespace ldlt {

void columnPatterns(int n, const int* rowStart, const int* colIndex,
                    const cholesky::Analysis& analysis, const cholesky::Supernodal& f,
                    Columns& out)
{
    out.start.assign(n + 1, 0);
    out.row.clear();
    out.position.clear();
    out.value.clear();
    out.dense.clear();
    if (n <= 0) return;
    // Columns solved by loops: those of the supernodes not solved by the BLAS.
    std::vector<char> compact(n, 0);
    for (int s = 0; s < f.nsuper; ++s) {
        const int nscol = f.superStart[s + 1] - f.superStart[s];
        const int nsrow = f.rowStart[s + 1] - f.rowStart[s];
        if (denseSolve(nscol, nsrow))
            out.dense.push_back(s);
        else
            for (int k = f.superStart[s]; k < f.superStart[s + 1]; ++k) compact[k] = 1;
    }
    std::vector<int> pinv(n), upperStart(n + 1), upperRow(rowStart[n]), work(n);
    for (int p = 0; p < n; ++p) pinv[analysis.perm[p]] = p;
    cholesky::permutedUpper(n, rowStart, colIndex, pinv.data(), upperStart.data(),
                            upperRow.data(), work.data());
    const int* parent = analysis.parent.data();
    std::vector<int>& mark = work;

    // Count, then fill: each column's pivot first, then its rows in order.
    std::vector<int>& start = out.start;
    for (int t = 0; t < n; ++t) start[t + 1] = compact[t];
    for (int k = 0; k < n; ++k) {
        mark[k] = k;
        for (int p = upperStart[k]; p < upperStart[k + 1]; ++p)
            for (int t = upperRow[p]; t != -1 && t < k && mark[t] != k; t = parent[t]) {
                mark[t] = k;
                start[t + 1] += compact[t];
            }
    }
    for (int t = 0; t < n; ++t) start[t + 1] += start[t];
    std::vector<int> next(start.begin(), start.end() - 1);
    out.row.resize(start[n]);
    for (int t = 0; t < n; ++t)
        if (compact[t]) out.row[next[t]++] = t;
    for (int k = 0; k < n; ++k) {
        mark[k] = k;
        for (int p = upperStart[k]; p < upperStart[k + 1]; ++p)
            for (int t = upperRow[p]; t != -1 && t < k && mark[t] != k; t = parent[t]) {
                mark[t] = k;
                if (compact[t]) out.row[next[t]++] = k;
            }
    }

    // Places in the supernodal blocks.
    out.position.resize(start[n]);
    std::vector<int>& local = work;  // row -> row of the current block
    for (int s = 0; s < f.nsuper; ++s) {
        const int k1 = f.superStart[s], k2 = f.superStart[s + 1];
        if (start[k1] == start[k2]) continue;
        const int nsrow = f.rowStart[s + 1] - f.rowStart[s];
        for (int p = 0; p < nsrow; ++p) local[f.rows[f.rowStart[s] + p]] = p;
        for (int t = k1; t < k2; ++t)
            for (int q = start[t]; q < start[t + 1]; ++q)
                out.position[q] = f.valueStart[s] + (t - k1) * nsrow + local[out.row[q]];
    }
    out.value.assign(start[n], 0.0);
}

void gatherColumns(const double* L, Columns& columns, int k1, int k2)
{
    const int* start = columns.start.data();
    const int* position = columns.position.data();
    double* value = columns.value.data();
    for (int k = k1; k < k2; ++k) {
        const int p0 = start[k], p1 = start[k + 1];
        if (p0 == p1) continue;
        value[p0] = 1.0 / L[position[p0]];
        for (int q = p0 + 1; q < p1; ++q) value[q] = L[position[q]];
    }
}

} // namespace ldlt
} // namespace QoMathLA
