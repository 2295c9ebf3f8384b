// Sub-matrix of selected rows and columns, and the main diagonal.
#include "controlutility/sparse/sparse_layout.h"
#include "kernels/sparse_kernels.h"

using namespace qo_sparse;

extern "C" {

void SMEXTR(double* val, int* idx, const double* srcVal, const int* srcIdx,
            const bool* rowMask, const bool* colMask, int* work)
{
    const int rows = rowsOf(srcIdx), cols = colsOf(srcIdx);
    // work[j]: new 1-based number of column j, 0 when it is dropped.
    int newCols = 0;
    for (int j = 0; j < cols; ++j) work[j] = colMask[j] ? ++newCols : 0;
    int newRows = 0;
    for (int i = 0; i < rows; ++i) newRows += rowMask[i] ? 1 : 0;

    const int* cnt = countsOf(srcIdx);
    const int* col = columnsOf(srcIdx);
    int* outCnt = idx + 4;
    int* outCol = idx + 4 + newRows;
    long p = 0, k = 0;
    int r = 0;
    for (int i = 0; i < rows; ++i) {
        const long end = p + cnt[i];
        if (!rowMask[i]) {
            p = end;
            continue;
        }
        const long start = k;
        for (; p < end; ++p) {
            const int c = work[col[p] - 1];
            if (c) {
                val[k] = srcVal[p];
                outCol[k++] = c;  // renumbering keeps the order
            }
        }
        outCnt[r++] = static_cast<int>(k - start);
    }
    writeHeader(idx, newRows, newCols, static_cast<int>(k));
}

void DIAGONAL(double* d, const double* val, const int* idx)
{
    const int* col = columnsOf(idx);
    forEachRow(idx, [&](int i, long p, long end) {
        double x = 0.0;  // no stored diagonal element reads as 0.0
        for (; p < end; ++p)
            if (col[p] == i + 1) {
                x = val[p];
                break;
            }
        d[i] = x;
    });
}

} // extern "C"
