// Transpose of a row-wise sparse matrix (a counting sort by column).
#include "controlutility/sparse/sparse_layout.h"
#include "kernels/sparse_kernels.h"

using namespace qo_sparse;

extern "C" {

void TRSM(const double* val, const int* idx, int* work1, double* tval, int* tidx, int* work2)
{
    (void)work1;  // A is walked in order; its row starts are not needed
    const int rows = rowsOf(idx), cols = colsOf(idx);
    const int nnz = storedOf(idx);
    const int* cnt = countsOf(idx);
    const int* col = columnsOf(idx);
    int* tcnt = tidx + 4;
    int* tcol = tidx + 4 + cols;

    // work2[j]: next free position of transposed row j.
    for (int j = 0; j < cols; ++j) tcnt[j] = 0;
    for (int p = 0; p < nnz; ++p) ++tcnt[col[p] - 1];
    int sum = 0;
    for (int j = 0; j < cols; ++j) {
        work2[j] = sum;
        sum += tcnt[j];
    }
    work2[cols] = sum;
    // Rows of A in increasing order give increasing columns in A'.
    int p = 0;
    for (int i = 0; i < rows; ++i) {
        const int end = p + cnt[i];
        for (; p < end; ++p) {
            const int q = work2[col[p] - 1]++;
            tcol[q] = i + 1;
            tval[q] = val[p];
        }
    }
    writeHeader(tidx, cols, rows, nnz);
}

} // extern "C"
