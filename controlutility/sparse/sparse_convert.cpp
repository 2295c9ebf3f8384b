// Conversions between dense column-major arrays and the row-wise sparse
// blocks, and the coordinate form of the stored elements.
#include <vector>

#include "controlutility/sparse/sparse_layout.h"
#include "kernels/sparse_kernels.h"

using namespace qo_sparse;

extern "C" {

void CNDMSM(double* val, int* idx, const int* nnz, const double* a, const int* lda,
            const int* m, const int* n)
{
    const int rows = *m > 0 ? *m : 0, cols = *n > 0 ? *n : 0;
    const long ld = *lda;
    const int cap = *nnz > 0 ? *nnz : 0;
    int* cnt = idx + 4;
    int* col = idx + 4 + rows;
    // One pass down the columns (contiguous reads) collects the elements in
    // column order; a counting sort by row then leaves every row's columns
    // increasing. Should the caller have counted fewer elements than there
    // are, the first cap in column order are kept.
    std::vector<int> colStart(cols + 1), rowOf(cap);
    std::vector<double> valOf(cap);
    int t = 0;
    for (int j = 0; j < cols; ++j) {
        colStart[j] = t;
        const double* aj = a + j * ld;
        for (int i = 0; i < rows; ++i) {
            const double x = aj[i];
            if (x != 0.0 && t < cap) {  // NaN counts, -0.0 does not
                rowOf[t] = i;
                valOf[t++] = x;
            }
        }
    }
    colStart[cols] = t;
    for (int i = 0; i < rows; ++i) cnt[i] = 0;
    for (int q = 0; q < t; ++q) ++cnt[rowOf[q]];
    std::vector<int> next(rows);
    int sum = 0;
    for (int i = 0; i < rows; ++i) {
        next[i] = sum;
        sum += cnt[i];
    }
    for (int j = 0; j < cols; ++j)
        for (int q = colStart[j]; q < colStart[j + 1]; ++q) {
            const int p = next[rowOf[q]]++;
            val[p] = valOf[q];
            col[p] = j + 1;
        }
    writeHeader(idx, *m, *n, t);
}

void CNSMDM(const double* val, const int* idx, double* a, const int* lda)
{
    const int rows = rowsOf(idx), cols = colsOf(idx);
    const long ld = *lda;
    for (int j = 0; j < cols; ++j) {
        double* aj = a + j * ld;
        for (int i = 0; i < rows; ++i) aj[i] = 0.0;
    }
    const int* col = columnsOf(idx);
    forEachRow(idx, [&](int i, long p, long end) {
        for (; p < end; ++p) a[(col[p] - 1) * ld + i] = val[p];
    });
}

void CNHARW(const int* idx, int* irn, int* jcn)
{
    const int* col = columnsOf(idx);
    forEachRow(idx, [&](int i, long p, long end) {
        for (; p < end; ++p) {
            irn[p] = i + 1;
            jcn[p] = col[p];
        }
    });
}

} // extern "C"
