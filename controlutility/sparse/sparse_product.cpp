// Products of a row-wise sparse matrix with a dense vector and with another
// sparse matrix (row-by-row accumulation into a dense work row).
#include "controlutility/sparse/sparse_layout.h"
#include "kernels/sparse_kernels.h"

using namespace qo_sparse;

extern "C" {

void SMDVX(const double* val, const int* idx, const double* x, const int* incx, double* y)
{
    const int* col = columnsOf(idx);
    const long inc = *incx;
    // A negative increment walks x backwards, as in the BLAS.
    const long base = inc < 0 ? -(colsOf(idx) - 1L) * inc : 0;
    forEachRow(idx, [&](int i, long p, long end) {
        double s = 0.0;
        for (; p < end; ++p) s += val[p] * x[base + (col[p] - 1) * inc];
        y[i] = s;
    });
}

void SMSMX(const double* aval, const int* aidx, const double* bval, const int* bidx,
           int* bRowStart, double* pval, const int* capacity, int* pidx, const int* pidxLen,
           int* pRowWork, double* dwork, int* iwork, int* flag)
{
    const Operand A = operandOf(aidx), B = operandOf(bidx);
    const int m = A.rows, n = B.cols, brows = B.rows;
    const long cap = usableCapacity(*capacity, *pidxLen, m);
    const int *acnt = A.counts, *acol = A.columns, *bcnt = B.counts, *bcol = B.columns;
    int* pcnt = pidx + 4;
    int* pcol = pidx + 4 + m;

    int s = 0;
    for (int k = 0; k < brows; ++k) {
        bRowStart[k] = s;
        s += bcnt[k];
    }
    bRowStart[brows] = s;
    for (int j = 0; j < n; ++j) iwork[j] = -1;  // iwork[j]: last row that reached column j

    int nz = 0, pa = 0;
    for (int i = 0; i < m; ++i) {
        const int rowStart = nz;
        pRowWork[i] = rowStart;
        const int aend = pa + acnt[i];
        for (; pa < aend; ++pa) {
            const int k = acol[pa] - 1;
            const double a = aval[pa];
            const int bend = bRowStart[k + 1];
            for (int q = bRowStart[k]; q < bend; ++q) {
                const int j = bcol[q] - 1;
                if (iwork[j] != i) {
                    if (nz >= cap) {
                        *flag = 1;  // P does not fit; the caller enlarges and retries
                        return;
                    }
                    iwork[j] = i;
                    pcol[nz++] = j + 1;
                    dwork[j] = a * bval[q];
                } else {
                    dwork[j] += a * bval[q];
                }
            }
        }
        const int len = nz - rowStart;
        int* rc = pcol + rowStart;
        if (len > n / 8) {
            // A dense-ish row: collecting the marks in column order is cheaper
            // than sorting.
            int t = 0;
            for (int j = 0; j < n; ++j)
                if (iwork[j] == i) rc[t++] = j + 1;
        } else {
            sortColumns(rc, len);
        }
        for (int t = 0; t < len; ++t) pval[rowStart + t] = dwork[rc[t] - 1];
        pcnt[i] = len;
    }
    pRowWork[m] = nz;
    writeHeader(pidx, m, n, nz);
}

} // extern "C"
