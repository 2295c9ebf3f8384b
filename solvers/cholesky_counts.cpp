// Column counts of the Cholesky factor without forming its pattern
// (Gilbert, Ng and Peyton): the row subtree of each row i is the union of
// the tree paths from the columns j < i of its entries up to i; each count
// is accumulated from differences at the leaves of those subtrees and at the
// least common ancestors of consecutive leaves.
#include "solvers/cholesky_supernodal.h"

namespace QoMathLA {
namespace cholesky {

// The tree is postordered: node k's descendants are first[k] .. k.
void columnCounts(int n, const int* lowerStart, const int* lowerRow, const int* parent,
                  int* colCount, int* work)
{
    int* first = work;           // smallest descendant of each node
    int* maxFirst = work + n;    // largest first[j] of a leaf j seen for row i
    int* prevLeaf = work + 2 * n;  // previous leaf of the row subtree of i
    int* ancestor = work + 3 * n;  // disjoint sets for the ancestor queries
    int* delta = colCount;
    for (int j = 0; j < n; ++j) {
        first[j] = -1;
        maxFirst[j] = -1;
        prevLeaf[j] = -1;
        ancestor[j] = j;
    }
    for (int k = 0; k < n; ++k) {
        delta[k] = first[k] == -1 ? 1 : 0;  // a leaf of the tree starts at 1
        for (int j = k; j != -1 && first[j] == -1; j = parent[j]) first[j] = k;
    }
    for (int j = 0; j < n; ++j) {
        if (parent[j] != -1) --delta[parent[j]];
        // Entries (i, j), i > j, of column j: is j a leaf of row i's subtree?
        for (int p = lowerStart[j]; p < lowerStart[j + 1]; ++p) {
            const int i = lowerRow[p];
            if (i <= j || first[j] <= maxFirst[i]) continue;
            maxFirst[i] = first[j];
            const int jprev = prevLeaf[i];
            prevLeaf[i] = j;
            ++delta[j];
            if (jprev == -1) continue;  // first leaf of the subtree
            int q = jprev;              // least common ancestor of jprev and j
            while (q != ancestor[q]) q = ancestor[q];
            for (int s = jprev; s != q;) {
                const int up = ancestor[s];
                ancestor[s] = q;
                s = up;
            }
            --delta[q];
        }
        if (parent[j] != -1) ancestor[j] = parent[j];
    }
    for (int j = 0; j < n; ++j)
        if (parent[j] != -1) colCount[parent[j]] += colCount[j];
}

} // namespace cholesky
} // namespace QoMathLA
