// The elimination order of a quasi-definite factorization: approximate
// minimum degree (rows much denser than the rest go last), then every row
// whose diagonal is structurally zero (equality rows, free variables) is
// held back until a neighbour of its own has been eliminated, one that no
// other held-back row has claimed. Its pivot is then made of that
// neighbour's update, of the right sign and size, instead of a zero that
// would have to be replaced.
#include <vector>

#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {
namespace ldlt {

bool quasiDefiniteOrder(int n, const int* rowStart, const int* colIndex,
                        const signed char* zeroDiagonal, int* order)
{
    if (n <= 0) return true;
    std::vector<int> amd(n);
    if (!cholesky::minimumDegreeOrder(n, rowStart, colIndex, amd.data())) return false;
    if (!zeroDiagonal) {
        for (int p = 0; p < n; ++p) order[p] = amd[p];
        return true;
    }
    // Neighbours of every row (both triangles).
    std::vector<int> start(n + 1, 0);
    for (int i = 0; i < n; ++i)
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p)
            if (colIndex[p] != i) {
                ++start[i + 1];
                ++start[colIndex[p] + 1];
            }
    for (int i = 0; i < n; ++i) start[i + 1] += start[i];
    std::vector<int> next(start.begin(), start.end() - 1), adj(start[n]);
    for (int i = 0; i < n; ++i)
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p)
            if (colIndex[p] != i) {
                adj[next[i]++] = colIndex[p];
                adj[next[colIndex[p]]++] = i;
            }

    // state: 0 not reached, 1 held back, 2 placed. A placed row releases
    // at most one held-back neighbour (spent[]): two zero diagonals released
    // by the same single neighbour would have dependent pivots (the second
    // exactly 0).
    std::vector<signed char> state(n, 0), spent(n, 0);
    std::vector<int> stack;
    int k = 0;
    auto place = [&](int r) {
        stack.push_back(r);
        state[r] = 2;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            order[k++] = i;
            for (int p = start[i]; p < start[i + 1] && !spent[i]; ++p) {
                const int j = adj[p];
                if (state[j] != 1) continue;
                state[j] = 2;
                spent[i] = 1;
                stack.push_back(j);
            }
        }
    };
    for (int t = 0; t < n; ++t) {
        const int r = amd[t];
        if (state[r] == 2) continue;
        int sponsor = -1;
        if (zeroDiagonal[r])
            for (int p = start[r]; sponsor < 0 && p < start[r + 1]; ++p)
                if (state[adj[p]] == 2 && !spent[adj[p]]) sponsor = adj[p];
        if (!zeroDiagonal[r] || sponsor >= 0) {
            if (sponsor >= 0) spent[sponsor] = 1;
            place(r);
        } else {
            state[r] = 1;
        }
    }
    for (int t = 0; t < n; ++t)  // rows no neighbour releases (empty rows)
        if (state[amd[t]] == 1) order[k++] = amd[t];
    return true;
}

} // namespace ldlt
} // namespace QoMathLA
