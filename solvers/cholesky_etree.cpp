// Elimination tree of a symmetric pattern and a postorder of it.
#include "solvers/cholesky_supernodal.h"

namespace QoMathLA {
namespace cholesky {

// Liu's algorithm: for each entry (i, k), i < k, climb from i to the root of
// its current subtree, which becomes a child of k. ancestor[] shortcuts the
// climbs (path compression).
void eliminationTree(int n, const int* upperStart, const int* upperRow, int* parent,
                     int* work)
{
    int* ancestor = work;
    for (int k = 0; k < n; ++k) {
        parent[k] = -1;
        ancestor[k] = -1;
        for (int p = upperStart[k]; p < upperStart[k + 1]; ++p) {
            int i = upperRow[p];
            while (i != -1 && i < k) {
                const int up = ancestor[i];
                ancestor[i] = k;
                if (up == -1) parent[i] = k;
                i = up;
            }
        }
    }
}

// Depth-first search from each root, children in increasing order.
void postorder(int n, const int* parent, int* post, int* work)
{
    int* head = work;        // first child of each node
    int* next = work + n;    // next sibling
    int* stack = work + 2 * n;
    for (int j = 0; j < n; ++j) head[j] = -1;
    for (int j = n - 1; j >= 0; --j) {  // backwards, so lists come out increasing
        if (parent[j] == -1) continue;
        next[j] = head[parent[j]];
        head[parent[j]] = j;
    }
    int k = 0;
    for (int root = 0; root < n; ++root) {
        if (parent[root] != -1) continue;
        int top = 0;
        stack[0] = root;
        while (top >= 0) {
            const int p = stack[top];
            const int child = head[p];
            if (child == -1) {  // all children done: p is next in postorder
                --top;
                post[k++] = p;
            } else {
                head[p] = next[child];
                stack[++top] = child;
            }
        }
    }
}

} // namespace cholesky
} // namespace QoMathLA
