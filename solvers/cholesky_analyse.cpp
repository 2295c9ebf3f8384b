// Symbolic analysis: minimum-degree order, elimination tree, postorder of
// the order, column counts and supernodes.
#include "solvers/cholesky_supernodal.h"

#include <cstddef>
#include <vector>

namespace QoMathLA {
namespace cholesky {

// Turns the pattern of a symmetric matrix into the structure that the numeric factorization works
// from, without reading a value. The fill-reducing order goes to analyseOrdered, which relabels it
// by a postorder of its elimination tree, counts the entries of each factor column and ends in
// supernodalStructure. A false result means that a step failed, and the caller has to raise the
// error.
bool analyse(int n, const int* rowStart, const int* colIndex, Analysis& out)
{
    std::vector<int> order(n > 0 ? n : 0);
    if (n > 0 && !minimumDegreeOrder(n, rowStart, colIndex, order.data())) return false;
    return analyseOrdered(n, rowStart, colIndex, order.data(), out);
}

bool analyseOrdered(int n, const int* rowStart, const int* colIndex, const int* given,
                    Analysis& out, const Amalgamation& rule)
{
    out = Analysis();
    if (n <= 0) {
        out.superStart.assign(1, 0);
        out.rowStart.assign(1, 0);
        out.valueStart.assign(1, 0);
        out.assemblyStart.assign(1, 0);
        return true;
    }
    const int nnz = rowStart[n];
    // columnCounts splits work into four arrays of n.
    std::vector<int> order(given, given + n), pinv(n), work(4 * static_cast<std::size_t>(n));

    // Postorder the elimination tree of the minimum-degree order, so that
    // supernodes are contiguous and every subtree is a range of columns.
    for (int p = 0; p < n; ++p) pinv[order[p]] = p;
    {
        std::vector<int> upperStart(n + 1), upperRow(nnz);
        permutedUpper(n, rowStart, colIndex, pinv.data(), upperStart.data(), upperRow.data(),
                      work.data());
        std::vector<int> parent0(n), post(n);
        eliminationTree(n, upperStart.data(), upperRow.data(), parent0.data(), work.data());
        postorder(n, parent0.data(), post.data(), work.data());
        out.perm.resize(n);
        // post lists tree labels and order maps those to original rows, so perm composes the two.
        // With parent0 = {2, 3, 3, -1}, post is {1, 0, 2, 3} and the relabelled parent is {3, 2,
        // 3, -1}.
        for (int k = 0; k < n; ++k) out.perm[k] = order[post[k]];
        for (int k = 0; k < n; ++k) pinv[post[k]] = k;  // old tree label -> new
        out.parent.resize(n);
        for (int k = 0; k < n; ++k) {
            const int p = parent0[post[k]];
            out.parent[k] = p == -1 ? -1 : pinv[p];
        }
    }
    // Until here pinv mapped tree labels; permutedLower needs original row to final position.
    for (int p = 0; p < n; ++p) pinv[out.perm[p]] = p;

    std::vector<int> lowerStart(n + 1), lowerRow(nnz), source(nnz);
    permutedLower(n, rowStart, colIndex, pinv.data(), lowerStart.data(), lowerRow.data(),
                  source.data(), work.data());
    out.colCount.resize(n);
    columnCounts(n, lowerStart.data(), lowerRow.data(), out.parent.data(), out.colCount.data(),
                 work.data());
    return supernodalStructure(n, lowerStart.data(), lowerRow.data(), source.data(), out, rule);
}

} // namespace cholesky
} // namespace QoMathLA
