// Stacking two row-wise sparse matrices: one below the other, or side by side.
#include <cstring>

#include "controlutility/sparse/sparse_layout.h"
#include "kernels/sparse_kernels.h"

using namespace qo_sparse;

namespace {
// Empty operands may come with absent blocks: copy nothing then.
void copyInts(int* to, const int* from, long n)
{
    if (n > 0) std::memcpy(to, from, sizeof(int) * n);
}
void copyDoubles(double* to, const double* from, long n)
{
    if (n > 0) std::memcpy(to, from, sizeof(double) * n);
}
} // namespace

extern "C" {

// Row-wise storage lets B simply follow A: counts, columns and values are each joined end to end,
// and column numbers carry over unchanged. With ar = 2, br = 1 and an = 3, A's columns start at
// ridx + 7 and B's at ridx + 10. The width is taken from A alone.
void SBOTTOM(const double* aval, const int* aidx, const double* bval, const int* bidx,
             double* rval, int* ridx)
{
    const int ar = rowsOf(aidx), br = rowsOf(bidx);
    const int an = storedOf(aidx), bn = storedOf(bidx);
    const int rows = ar + br;
    copyInts(ridx + 4, aidx + 4, ar);
    copyInts(ridx + 4 + ar, bidx + 4, br);
    copyInts(ridx + 4 + rows, columnsOf(aidx), an);
    copyInts(ridx + 4 + rows + an, columnsOf(bidx), bn);
    copyDoubles(rval, aval, an);
    copyDoubles(rval + an, bval, bn);
    writeHeader(ridx, rows, colsOf(aidx), an + bn);
}

// Walks both operands in step and writes one output row at a time. The row count comes from A, so
// B must hold a count for at least that many rows, and rval must have room for the stored elements
// of both.
void SQUAD(const double* aval, const int* aidx, const double* bval, const int* bidx,
           double* rval, int* ridx)
{
    const Operand A = operandOf(aidx), B = operandOf(bidx);
    const int rows = A.rows, ac = A.cols;
    const int *acnt = A.counts, *acol = A.columns, *bcnt = B.counts, *bcol = B.columns;
    int* rcnt = ridx + 4;
    int* rcol = ridx + 4 + rows;
    long pa = 0, pb = 0, k = 0;
    for (int i = 0; i < rows; ++i) {
        const int na = acnt[i], nb = bcnt[i];
        copyInts(rcol + k, acol + pa, na);
        copyDoubles(rval + k, aval + pa, na);
        k += na;
        pa += na;
        // B's columns follow A's, so the row stays sorted.
        for (int t = 0; t < nb; ++t) {
            // With ac = 3, column 2 of B becomes column 5.
            rcol[k] = bcol[pb] + ac;
            rval[k++] = bval[pb++];
        }
        rcnt[i] = na + nb;
    }
    writeHeader(ridx, rows, ac + colsOf(bidx), static_cast<int>(k));
}

} // extern "C"
