#pragma once
// Sparse-matrix helper kernels of the numerical kernel library.
//
// A sparse matrix is described by two blocks:
//   val  the stored values, row by row;
//   idx  32-bit integers: idx[0] rows, idx[1] columns, idx[2] 0, idx[3] the
//        number of stored elements nnz, idx[4 .. 4+rows-1] the stored count of
//        each row, idx[4+rows .. 4+rows+nnz-1] the 1-based column of each
//        stored element (val[k] and idx[4+rows+k] describe the same element).
// The elements of row i start at the sum of the counts of rows 0 .. i-1.
// Every routine here produces rows whose columns increase (given inputs whose
// rows do), and runs in time linear in the stored elements plus the
// dimensions (the product: in its multiplications plus the sorting of each
// short result row). Empty operands may pass null value blocks.
#include "kernels/kernel_api.h"

QO_KERNEL_BEGIN

// Dense (column-major m x n, leading dimension lda) to sparse. Stores every
// element that compares unequal to 0.0 (NaN is stored, -0.0 is not); writes
// the header (m, n, 0, count). val and idx must hold nnz and m + 4 + nnz
// entries, nnz being that count; should nnz be smaller, only the first nnz
// elements in column-major order are kept and the header says so. Works in
// one pass over the dense array plus O(nnz) with nnz-sized scratch.
QO_KERNEL_API void CNDMSM(double* val, int* idx, const int* nnz,
                          const double* a, const int* lda, const int* m,
                          const int* n);

// Sparse to dense: writes every element of the rows x cols matrix into a
// (column-major, leading dimension lda), zeros included.
QO_KERNEL_API void CNSMDM(const double* val, const int* idx, double* a,
                          const int* lda);

// Sub-matrix of the rows i with rowMask[i] true and the columns j with
// colMask[j] true (rowMask has the source's row count of entries, colMask its
// column count), in their original order, renumbered from 1; the header
// gets the new row and column counts. srcVal/srcIdx describe the source;
// val/idx receive the result and must not overlap it (a copy of the source
// is large enough). work holds the source's column count of integers: the
// new number of each column.
QO_KERNEL_API void SMEXTR(double* val, int* idx, const double* srcVal,
                          const int* srcIdx, const bool* rowMask,
                          const bool* colMask, int* work);

// Transpose of (val, idx) into (tval, tidx), which must hold nnz values and
// cols + 4 + nnz integers. work1 holds rows + 1 integers (not used by this
// implementation); work2 holds cols + 1 and returns the transpose's row
// starts shifted by one row (work2[j] = start of transposed row j + 1).
QO_KERNEL_API void TRSM(const double* val, const int* idx, int* work1,
                        double* tval, int* tidx, int* work2);

// d[i] = stored element (i, i), or 0.0 when none is stored, for each of the
// rows; with a repeated column the first stored one counts.
QO_KERNEL_API void DIAGONAL(double* d, const double* val, const int* idx);

// y = A x, x read with increment incx (negative: backwards from the end, as
// in the BLAS), y contiguous with one entry per row. Stored zeros take part,
// so a NaN or an infinity in x reaches every row storing its column.
QO_KERNEL_API void SMDVX(const double* val, const int* idx, const double* x,
                         const int* incx, double* y);

// P = A B, storing every position reached by a product term (cancellations
// are kept). bRowStart (B's rows + 1 integers) returns B's row starts;
// pRowWork (P's rows + 1) returns P's row starts; dwork (P's columns doubles)
// accumulates one row; iwork (P's columns integers) marks the columns the
// current row has reached. capacity is the number of values pval can hold,
// pidxLen the length of pidx (P rows + 4 + capacity); the smaller room of
// the two counts. When the product stores more than that, *flag is set to 1
// and P is left incomplete (header not written); otherwise *flag is left as
// the caller set it.
QO_KERNEL_API void SMSMX(const double* aval, const int* aidx,
                         const double* bval, const int* bidx, int* bRowStart,
                         double* pval, const int* capacity, int* pidx,
                         const int* pidxLen, int* pRowWork, double* dwork,
                         int* iwork, int* flag);

// S = A + B (same shape), merging rows; the rows of A and B must have
// increasing columns, as every producer of the library leaves them. capacity
// and sidxLen as for SMSMX; nnz(A) + nnz(B) always suffices. dwork holds cols
// entries (not used by the merge). status: set to 1 when the sum does not fit
// in capacity, S then being left with no stored elements (left alone
// otherwise). dropZeros: nonzero asks to drop sums that are exactly 0.0; 0
// keeps every position that either operand stores.
QO_KERNEL_API void SMSMA(const double* aval, const int* aidx,
                         const double* bval, const int* bidx, double* sval,
                         const int* capacity, int* sidx, const int* sidxLen,
                         int* status, double* dwork, const int* dropZeros);

// [A; B]: B's rows below A's (same column count). rval and ridx hold
// nnz(A) + nnz(B) values and rows(A) + rows(B) + 4 + nnz(A) + nnz(B) integers.
QO_KERNEL_API void SBOTTOM(const double* aval, const int* aidx,
                           const double* bval, const int* bidx, double* rval,
                           int* ridx);

// [A B]: B's columns right of A's (same row count); sizes as for SBOTTOM.
QO_KERNEL_API void SQUAD(const double* aval, const int* aidx,
                         const double* bval, const int* bidx, double* rval,
                         int* ridx);

// Multiplies the stored elements of row `which` (mode 1) or of column
// `which` (mode 2), 1-based, by *s, in place. A row outside the matrix or
// another mode changes nothing.
QO_KERNEL_API void SCALERC(double* val, const int* idx, const double* s,
                           const int* which, const int* mode);

// Row (irn) and column (jcn) index, both 1-based, of each stored element, in
// storage order.
QO_KERNEL_API void CNHARW(const int* idx, int* irn, int* jcn);

// Overwrites the stored diagonal element of each of the last k rows with
// q[0 .. k-1] (row rows-k+i gets q[i]), in place; the pattern never changes.
// A row whose diagonal element is not stored is left unchanged (its q entry
// is not used). With k > rows the first k - rows entries of q, which would
// fall above the first row, are ignored.
QO_KERNEL_API void SBRIGHT(double* val, const int* idx, const double* q,
                           const int* k);

// Fill-reducing elimination order of a symmetric pattern, by approximate
// minimum degree on A + A' (diagonal entries ignored). A is n x n, given by
// its 0-based row starts rowStart (n + 1 entries) and the 0-based columns
// colIndex of each row. perm receives n entries, perm[k] being the row
// eliminated k-th. *status: 0 when done (n < 1 included), -1 when the
// pattern is invalid or memory runs out (perm is then undefined).
QO_KERNEL_API void SMAMD(const int* n, const int* rowStart, const int* colIndex,
                         int* perm, int* status);

QO_KERNEL_END
