// Building a SparseMatrix from triplets or compressed rows: two stable
// counting sorts (by column, then by row) put the triplets in storage order
// with increasing columns, and equal neighbours are summed.
#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "containers/SparseMatrix.h"

namespace QoMathLA {

// Turns unordered triplets into the two blocks of a SparseMatrix: the values, and one integer
// block with a four-integer header, an element count for each row and the 1-based column numbers.
// The sorts move triplet numbers, so the caller's arrays are only read. As the second sort is
// stable, each row keeps the column order of the first, and duplicates meet in the order they were
// given. Compressed rows take the same path once their row starts are expanded into one row index
// per element, so unsorted or repeated columns are accepted there too.
template <class T>
SparseMatrix<T> SparseMatrix<T>::fromTriplets(int rows, int cols, int count, const int* ri,
                                              const int* ci, const T* v)
{
    if (rows < 0 || cols < 0 || count < 0) throw xmsg(5, "SparseMatrix fromTriplets");
    for (int k = 0; k < count; ++k)
        if (ri[k] < 0 || ri[k] >= rows || ci[k] < 0 || ci[k] >= cols)
            throw xmsg(5, "SparseMatrix fromTriplets");
    // The index block (rows + 4 + count integers) must stay addressable.
    if (static_cast<long long>(rows) + 4 + count > INT_MAX) throw std::bad_alloc();

    // byCol: triplets ordered by column; byRow: then stably by row.
    std::vector<int> start(static_cast<size_t>(std::max(rows, cols)) + 1);
    std::vector<int> byCol(count), byRow(count);
    std::fill(start.begin(), start.begin() + cols + 1, 0);
    // Counts go one slot up, so after the running sum start[j] is the first place of column j.
    // Columns 2, 0, 2 of three give start = 0, 1, 1, 3: column 0 begins at 0 and column 2 at 1.
    for (int k = 0; k < count; ++k) ++start[ci[k] + 1];
    for (int j = 0; j < cols; ++j) start[j + 1] += start[j];
    for (int k = 0; k < count; ++k) byCol[start[ci[k]]++] = k;
    std::fill(start.begin(), start.begin() + rows + 1, 0);
    for (int k = 0; k < count; ++k) ++start[ri[k] + 1];
    for (int i = 0; i < rows; ++i) start[i + 1] += start[i];
    // Walking byCol instead of the input order is what keeps the columns increasing within a row.
    for (int t = 0; t < count; ++t) {
        const int k = byCol[t];
        byRow[start[ri[k]]++] = k;
    }

    // Distinct positions, then tight blocks.
    int distinct = 0;
    for (int t = 0; t < count; ++t) {
        const int k = byRow[t];
        if (t == 0 || ri[k] != ri[byRow[t - 1]] || ci[k] != ci[byRow[t - 1]]) ++distinct;
    }
    SparseMatrix a;
    a.rows = rows;
    a.cols = cols;
    a.nonzeros = distinct;
    a.values.allocate(distinct);
    a.index.allocate(rows + 4 + distinct);
    int* idx = a.index.data;
    idx[0] = rows;
    idx[1] = cols;
    idx[2] = 0;
    idx[3] = distinct;
    int* cnt = idx + 4;
    int* col = idx + 4 + rows;
    std::fill(cnt, cnt + rows, 0);
    int p = -1;
    for (int t = 0; t < count; ++t) {
        const int k = byRow[t];
        // Equal positions are added in input order: (0, 1, 2.0) and (0, 1, 3.0) become one element
        // 5.0. A sum of zero stays stored.
        if (p >= 0 && ri[k] == ri[byRow[t - 1]] && ci[k] == ci[byRow[t - 1]]) {
            a.values.data[p] += v[k];
        } else {
            ++p;
            a.values.data[p] = v[k];
            col[p] = ci[k] + 1;
            ++cnt[ri[k]];
        }
    }
    return a;
}

template <class T>
SparseMatrix<T> SparseMatrix<T>::fromCompressedRows(int rows, int cols, const int* rowStart,
                                                    const int* colIndex, const T* v)
{
    if (rows < 0) throw xmsg(5, "SparseMatrix fromCompressedRows");
    // rowStart may begin above zero: 3, 5, 6 gives base 3, count 3 and ri = 0, 0, 1.
    const int base = rows > 0 ? rowStart[0] : 0;
    for (int i = 0; i < rows; ++i)
        if (rowStart[i + 1] < rowStart[i] || rowStart[i] < 0)
            throw xmsg(5, "SparseMatrix fromCompressedRows");
    const int count = rows > 0 ? rowStart[rows] - base : 0;
    std::vector<int> ri(count);
    for (int i = 0; i < rows; ++i)
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) ri[p - base] = i;
    return fromTriplets(rows, cols, count, ri.data(), colIndex + base, v + base);
}

template SparseMatrix<double> SparseMatrix<double>::fromTriplets(int, int, int, const int*,
                                                                 const int*, const double*);
template SparseMatrix<double> SparseMatrix<double>::fromCompressedRows(int, int, const int*,
                                                                       const int*,
                                                                       const double*);

} // namespace QoMathLA
