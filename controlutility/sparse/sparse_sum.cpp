// Sum of two row-wise sparse matrices of one shape, merging each pair of
// rows by column.
#include "controlutility/sparse/sparse_layout.h"
#include "kernels/sparse_kernels.h"

using namespace qo_sparse;

extern "C" {

void SMSMA(const double* aval, const int* aidx, const double* bval, const int* bidx,
           double* sval, const int* capacity, int* sidx, const int* sidxLen, int* status,
           double* dwork, const int* dropZeros)
{
    (void)dwork;  // the merge needs no dense row
    const Operand A = operandOf(aidx), B = operandOf(bidx);
    const int rows = A.rows, cols = A.cols;
    const long cap = usableCapacity(*capacity, *sidxLen, rows);
    const bool drop = *dropZeros != 0;
    const int *acnt = A.counts, *acol = A.columns, *bcnt = B.counts, *bcol = B.columns;
    int* scnt = sidx + 4;
    int* scol = sidx + 4 + rows;

    long pa = 0, pb = 0, k = 0;
    for (int i = 0; i < rows; ++i) {
        const long aend = pa + acnt[i], bend = pb + bcnt[i];
        const long start = k;
        while (pa < aend || pb < bend) {
            int c;
            double x;
            if (pb == bend || (pa < aend && acol[pa] < bcol[pb])) {
                c = acol[pa];
                x = aval[pa++];
            } else if (pa == aend || bcol[pb] < acol[pa]) {
                c = bcol[pb];
                x = bval[pb++];
            } else {
                c = acol[pa];
                x = aval[pa++] + bval[pb++];
            }
            if (drop && x == 0.0) continue;
            if (k == cap) {
                // Cannot happen with the worst-case capacity; refuse rather
                // than overrun, leaving an empty matrix.
                *status = 1;
                for (int r = 0; r < rows; ++r) scnt[r] = 0;
                writeHeader(sidx, rows, cols, 0);
                return;
            }
            scol[k] = c;
            sval[k++] = x;
        }
        scnt[i] = static_cast<int>(k - start);
    }
    writeHeader(sidx, rows, cols, static_cast<int>(k));
}

} // extern "C"
