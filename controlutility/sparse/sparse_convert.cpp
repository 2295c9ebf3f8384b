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
    // Pass 1, column by column (contiguous reads): count each row.
    for (int i = 0; i < rows; ++i) cnt[i] = 0;
    long total = 0;
    for (int j = 0; j < cols; ++j) {
        const double* aj = a + j * ld;
        for (int i = 0; i < rows; ++i)
            if (aj[i] != 0.0) ++cnt[i];  // NaN counts, -0.0 does not
    }
    std::vector<long> next(rows);
    for (int i = 0; i < rows; ++i) {
        next[i] = total;
        total += cnt[i];
    }
    // Pass 2: visiting columns in increasing order leaves every row sorted.
    // A caller that counted fewer than there are gets the first cap only.
    for (int j = 0; j < cols; ++j) {
        const double* aj = a + j * ld;
        for (int i = 0; i < rows; ++i) {
            const double x = aj[i];
            if (x != 0.0) {
                const long p = next[i]++;
                if (p < cap) {
                    val[p] = x;
                    col[p] = j + 1;
                }
            }
        }
    }
    if (total > cap) {
        // Too small a block: keep a consistent matrix of the first elements
        // of each row that fit (cannot happen with the container's count).
        long k = 0;
        for (int i = 0; i < rows; ++i) {
            const long room = cap - k;
            if (cnt[i] > room) cnt[i] = static_cast<int>(room > 0 ? room : 0);
            k += cnt[i];
        }
        total = k;
    }
    writeHeader(idx, *m, *n, static_cast<int>(total));
}

void CNSMDM(const double* val, const int* idx, double* a, const int* lda)
{
    const int rows = rowsOf(idx), cols = colsOf(idx);
    const long ld = *lda;
    for (int j = 0; j < cols; ++j) {
        double* aj = a + j * ld;
        for (int i = 0; i < rows; ++i) aj[i] = 0.0;
    }
    const int* cnt = countsOf(idx);
    const int* col = columnsOf(idx);
    long p = 0;
    for (int i = 0; i < rows; ++i) {
        const long end = p + cnt[i];
        for (; p < end; ++p) a[(col[p] - 1) * ld + i] = val[p];
    }
}

void CNHARW(const int* idx, int* irn, int* jcn)
{
    const int rows = rowsOf(idx);
    const int* cnt = countsOf(idx);
    const int* col = columnsOf(idx);
    long p = 0;
    for (int i = 0; i < rows; ++i) {
        const long end = p + cnt[i];
        for (; p < end; ++p) {
            irn[p] = i + 1;
            jcn[p] = col[p];
        }
    }
}

} // extern "C"
