// Exact counts of the Cholesky factor of a symmetrized pattern under a
// symmetric order: the entries of each column of L from the elimination
// tree, grown row by row (each row of L is the union of the tree paths from
// the entries of that row of A + A' up to the diagonal). O(|L| + nnz).
#include <vector>

#include "controlutility/ma48/ma48_layout.h"

namespace qo_ma48 {

void choleskyCounts(int n, const int* Ap, const int* Ai, const int* perm, double& lnz,
                    double& flops)
{
    std::vector<int> pinv(n), Tp(n + 1, 0), Ti(Ap[n]), parent(n, -1), flag(n, -1);
    std::vector<int> count(n, 0);  // at most n - 1 each
    for (int k = 0; k < n; ++k) pinv[perm[k]] = k;
    // The rows of A, for the entries of A' in each column.
    for (int p = 0; p < Ap[n]; ++p) ++Tp[Ai[p] + 1];
    for (int i = 0; i < n; ++i) Tp[i + 1] += Tp[i];
    {
        std::vector<int> next(Tp.begin(), Tp.end() - 1);
        for (int j = 0; j < n; ++j)
            for (int p = Ap[j]; p < Ap[j + 1]; ++p) Ti[next[Ai[p]]++] = j;
    }
    for (int k = 0; k < n; ++k) {
        flag[k] = k;
        auto climb = [&](int original) {
            for (int i = pinv[original]; i < k && flag[i] != k; i = parent[i]) {
                if (parent[i] == -1) parent[i] = k;
                ++count[i];
                flag[i] = k;
            }
        };
        const int j = perm[k];
        for (int p = Ap[j]; p < Ap[j + 1]; ++p) climb(Ai[p]);
        for (int p = Tp[j]; p < Tp[j + 1]; ++p) climb(Ti[p]);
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
