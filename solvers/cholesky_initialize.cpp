// CholeskySolver::initialize: elimination order and supernodal structure of
// the coupled block, kept in the solver's vectors.
#include <algorithm>
#include <new>
#include <vector>

#include "solvers/cholesky_view.h"

namespace QoMathLA {

// Runs the symbolic analysis on the coupled block and stores the result in the solver's own
// vectors, so that a copied solver carries it along. It must come before factorize, which throws
// while factorIndex is empty. Only the pattern is read, so one call serves any number of
// updateValues and factorize rounds.
void CholeskySolver::initialize()
{
    if (isDiagonal || order == 0) return;  // diagonal, or nothing at all (default)
    const int k = order;
    factor = Vector<double>();  // a factor of an earlier analysis no longer fits

    // 0-based copy of the block's pattern.
    std::vector<int> start(k + 1), cols(std::max(rowStart[k] - 1, 0));
    for (int i = 0; i <= k; ++i) start[i] = rowStart[i] - 1;
    for (int p = 0; p < start[k]; ++p) cols[p] = colIndex[p] - 1;

    cholesky::Analysis s;
    if (!cholesky::analyse(k, start.data(), cols.data(), s)) throw std::bad_alloc();

    // permutation is 1-based, and solve subtracts the 1 again; the tree and supernode arrays stay
    // 0-based.
    for (int p = 0; p < k; ++p) permutation[p] = s.perm[p] + 1;
    permutation[k] = 0;
    // Only nsuper + 1 of the k + 1 places are filled below.
    superStart.fill(0);
    superRowStart.fill(0);
    superValueStart.fill(0);
    for (int j = 0; j < k; ++j) {
        eliminationTree[j] = s.parent[j];
        columnCount[j] = s.colCount[j];
        superOfColumn[j] = s.superOf[j];
    }
    for (int t = 0; t <= s.nsuper; ++t) {
        superStart[t] = s.superStart[t];
        superRowStart[t] = s.rowStart[t];
        superValueStart[t] = s.valueStart[t];
    }

    const int rows = static_cast<int>(s.rows.size());
    const int entries = static_cast<int>(s.assemblySource.size());
    // Summed in 64 bits, since it must fit an int: 5 rows, 2 supernodes and 6 entries take 5 + 3 +
    // 12 = 20 places after the header.
    const long long length =
        cholesky::kHeader + static_cast<long long>(rows) + s.nsuper + 1 + 2LL * entries;
    if (length > 0x7fffffff || s.updateSize > 0x7fffffff) throw std::bad_alloc();
    factorIndex = Vector<int>(static_cast<int>(length));
    int* h = factorIndex.getData();
    h[cholesky::kSupernodes] = s.nsuper;
    h[cholesky::kMaxRows] = s.maxRows;
    h[cholesky::kRowCount] = rows;
    h[cholesky::kEntryCount] = entries;
    int* q = std::copy(s.rows.begin(), s.rows.end(), h + cholesky::kHeader);
    q = std::copy(s.assemblyStart.begin(), s.assemblyStart.end(), q);
    q = std::copy(s.assemblySource.begin(), s.assemblySource.end(), q);
    std::copy(s.assemblyTarget.begin(), s.assemblyTarget.end(), q);

    // With factor still empty, a nonzero count makes solve throw until factorize has run.
    factorCount = static_cast<int>(s.factorSize);
    realWorkCount = static_cast<int>(s.updateSize);
    intWorkCount = 0;
}

} // namespace QoMathLA
