// In-place value changes: scaling one row or column, and overwriting the
// diagonal of the bottom rows.
#include "controlutility/sparse/sparse_layout.h"
#include "kernels/sparse_kernels.h"

using namespace qo_sparse;

extern "C" {

void SCALERC(double* val, const int* idx, const double* s, const int* which, const int* mode)
{
    const int rows = rowsOf(idx);
    const double f = *s;
    const int w = *which;
    if (*mode == 1) {
        if (w < 1 || w > rows) return;
        const long off = rowOffset(idx, w - 1);
        const long end = off + countsOf(idx)[w - 1];
        for (long p = off; p < end; ++p) val[p] *= f;
    } else if (*mode == 2) {
        const int nnz = storedOf(idx);
        const int* col = columnsOf(idx);
        for (int p = 0; p < nnz; ++p)
            if (col[p] == w) val[p] *= f;
    }
}

void SBRIGHT(double* val, const int* idx, const double* q, const int* k)
{
    const int rows = rowsOf(idx);
    const int kk = *k;
    // q entries that would fall above row 0 are ignored.
    const int skip = kk > rows ? kk - rows : 0;
    const int firstRow = rows - (kk - skip);
    const int* col = columnsOf(idx);
    forEachRow(
        idx,
        [&](int i, long p, long end) {
            for (; p < end; ++p)
                if (col[p] == i + 1) {
                    val[p] = q[i - firstRow + skip];
                    break;
                }
        },
        firstRow);
}

} // extern "C"
