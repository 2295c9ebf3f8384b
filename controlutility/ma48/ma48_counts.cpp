// Exact counts of the Cholesky factor of a symmetrized pattern under a
// symmetric order: the entries of each column of L from the elimination
// tree, grown row by row (each row of L is the union of the tree paths from
// the entries of that row of A + A' up to the diagonal). O(|L| + nnz).
#include <algorithm>
#include <vector>

#include "controlutility/ma48/ma48_layout.h"

namespace qo_ma48 {

void choleskyCounts(int n, const int* Ap, const int* Ai, const int* perm, double& lnz,
                    double& flops)
{
    std::vector<int> pinv(n), start(n + 1, 0), parent(n, -1), flag(n, -1);
    std::vector<int> count(n, 0);  // at most n - 1 each
    for (int k = 0; k < n; ++k) pinv[perm[k]] = k;
    // Each off-diagonal entry (i, j) of A, in the order, is an entry of row
    // max(i, j) of A + A' below the diagonal, in column min(i, j): the rows
    // are bucketed once (an entry and its mirror land in the same row).
    for (int j = 0; j < n; ++j)
        for (int p = Ap[j]; p < Ap[j + 1]; ++p) {
            const int a = pinv[Ai[p]], b = pinv[j];
            if (a != b) ++start[std::max(a, b) + 1];
        }
    for (int k = 0; k < n; ++k) start[k + 1] += start[k];
    std::vector<int> lower(start[n]);
    {
        std::vector<int> next(start.begin(), start.end() - 1);
        for (int j = 0; j < n; ++j)
            for (int p = Ap[j]; p < Ap[j + 1]; ++p) {
                const int a = pinv[Ai[p]], b = pinv[j];
                if (a != b) lower[next[std::max(a, b)]++] = std::min(a, b);
            }
    }
    for (int k = 0; k < n; ++k) {
        flag[k] = k;
        for (int p = start[k]; p < start[k + 1]; ++p)
            for (int i = lower[p]; flag[i] != k; i = parent[i]) {
                if (parent[i] == -1) parent[i] = k;
                ++count[i];
                flag[i] = k;
            }
    }
    // As AMD counts them: L's entries below the diagonal, one division per
    // entry and two operations per pair of entries of a column.
    double entries = 0.0, operations = 0.0;
    for (int k = 0; k < n; ++k) {
        const double c = static_cast<double>(count[k]);
        entries += c;
        operations += c + 2.0 * c * c;
    }
    lnz = entries;
    flops = operations;
}

} // namespace qo_ma48
