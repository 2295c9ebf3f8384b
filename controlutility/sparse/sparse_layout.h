#pragma once
// Views of the integer block of a row-wise sparse matrix, shared by the
// sparse kernels:
//   idx[0] rows, idx[1] cols, idx[2] 0, idx[3] stored elements,
//   idx[4 .. 4+rows-1] stored count of each row,
//   idx[4+rows ..] 1-based column of each stored element.
#include <algorithm>

namespace qo_sparse {

inline int rowsOf(const int* idx) { return idx[0] > 0 ? idx[0] : 0; }
inline int colsOf(const int* idx) { return idx[1] > 0 ? idx[1] : 0; }
inline int storedOf(const int* idx) { return idx[3] > 0 ? idx[3] : 0; }
inline const int* countsOf(const int* idx) { return idx + 4; }
inline int* countsOf(int* idx) { return idx + 4; }
inline const int* columnsOf(const int* idx) { return idx + 4 + rowsOf(idx); }
inline int* columnsOf(int* idx) { return idx + 4 + rowsOf(idx); }

inline void writeHeader(int* idx, int rows, int cols, int stored)
{
    idx[0] = rows;
    idx[1] = cols;
    idx[2] = 0;
    idx[3] = stored;
}

// Offset of the first stored element of row `row` (sum of earlier counts).
inline long rowOffset(const int* idx, int row)
{
    const int* cnt = countsOf(idx);
    long off = 0;
    for (int i = 0; i < row; ++i) off += cnt[i];
    return off;
}

// Calls f(row, begin, end) for each row from `from` on, with [begin, end)
// the positions of its stored elements.
template <class F>
inline void forEachRow(const int* idx, F f, int from = 0)
{
    const int rows = rowsOf(idx);
    const int* cnt = countsOf(idx);
    long p = from > 0 ? rowOffset(idx, from) : 0;
    for (int i = from; i < rows; ++i) {
        const long end = p + cnt[i];
        f(i, p, end);
        p = end;
    }
}

// An index block as an operand of the two-matrix kernels.
struct Operand {
    int rows, cols;
    const int* counts;
    const int* columns;
};

inline Operand operandOf(const int* idx)
{
    return {rowsOf(idx), colsOf(idx), countsOf(idx), columnsOf(idx)};
}

// Stored elements that fit both the value capacity and an index block of
// len ints holding `rows` rows.
inline long usableCapacity(int capacity, int len, int rows)
{
    const long room = len - 4L - rows;
    return capacity < room ? capacity : room;
}

// Sorts a short run of column indices; insertion sort wins below ~32.
inline void sortColumns(int* c, int n)
{
    if (n > 32) {
        std::sort(c, c + n);
        return;
    }
    for (int i = 1; i < n; ++i) {
        const int v = c[i];
        int j = i - 1;
        while (j >= 0 && c[j] > v) {
            c[j + 1] = c[j];
            --j;
        }
        c[j + 1] = v;
    }
}

} // namespace qo_sparse
