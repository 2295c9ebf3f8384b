#pragma once
// Sparse LU factorization with the MA48 calling sequence: MA48ID sets
// default controls, MA48AD analyses a pattern, MA48BD factorizes values with
// that analysis, MA48CD solves with the factors. All state lives in the
// caller's arrays (A, IRN, JCN, KEEP, W, IW), so a copy of the arrays is an
// independent factorization, and separate array sets may be used from
// separate threads.
//
// Method: the pattern is permuted to block upper triangular form and each
// diagonal block ordered by AMD; the numeric factorization is either
// left-looking (sparse triangular solves, no dense kernels) or multifrontal
// (dense frontal matrices), with rows scaled by their largest entry and
// threshold partial pivoting. The analysis chooses the method by trial
// factorizations (the one whose time, estimated from its operation count
// and factor size, is smaller), and keeps the factors of its trial of the
// given values when repeating that trial would cost well more than storing
// them: the first factorization of those same values then takes them
// instead of factorizing again. A factorization may switch to the multifrontal
// method when its values make the left-looking factors fill in far more
// than the multifrontal ones did in the trial (the switch takes effect at
// the next factorization, or at once when the left-looking factors do not
// fit in LA).
//
// Arrays (1-based names as in the routine descriptions):
//   A, IRN, JCN  LA entries; on entry to MA48AD the first NE entries hold
//                the values and the 1-based row and column indices of the
//                matrix entries (duplicates are summed). MA48AD leaves the
//                analysed pattern in JCN; on entry to MA48BD A(1..NE) holds
//                the values in the same order as for MA48AD (IRN and JCN
//                are not read again), and MA48BD leaves the factors in A,
//                IRN and KEEP, which is all MA48CD reads. MA48AD may leave
//                the factors of the given values behind a copy of them in
//                A(NE+1..2NE) (when LA holds both), for MA48BD to take.
//   KEEP         10*N + 7 integers: analysis and factorization data that
//                must survive between the calls.
//   W            4*N reals, IW 9*N integers: work space.
//   CNTL(5), ICNTL(9), INFO(12), RINFO(1), ERROR(3).
//
// Controls (defaults from MA48ID in brackets):
//   CNTL(2)   pivot threshold u [0.1]: a pivot is accepted when its modulus
//             is at least u times the largest in its column of the row-scaled
//             active matrix (values outside [0, 1] are clamped; a diagonal
//             entry meeting it is preferred).
//   CNTL(4)   absolute pivot tolerance [0]: a pivot whose modulus (unscaled)
//             is not above it, or is not finite, makes the matrix singular.
//   ICNTL(4)  pivot search limit [3]: accepted, without effect: the column
//             search of both methods always covers the whole column.
//   ICNTL(6)  smallest diagonal block of the block-triangular form [1]:
//             neighbouring blocks are merged until each has at least this
//             order; 0 or less: no block-triangular form.
//   ICNTL(7)  method [0]: 0 chosen by the analysis, 1 left-looking,
//             2 multifrontal (its strategy chosen by the analysis),
//             3 multifrontal with the unsymmetric strategy.
//   CNTL(1), CNTL(3), CNTL(5), ICNTL(1..3), ICNTL(5), ICNTL(8), ICNTL(9)
//             are accepted and not used (no output is written; no entries
//             are dropped).
//
// INFO(1): 0 success; 4 (MA48AD only) the trial values were singular, the
// analysis holds; -1 M or N below 1, or M != N; -2 NE below 1; -3 LA too
// small (INFO(3), INFO(4) say how much is needed); -4 structurally
// singular; -5 singular: a zero pivot, or one not above CNTL(4), or not
// finite; -6 an index out of range (MA48AD); -7 a value NaN or infinite;
// -8 KEEP holds no analysis (MA48BD) or no factorization (MA48CD) for this
// N and NE; -9 JOB out of range; -10 the factorization library failed
// (out of memory). INFO(3): entries of A and IRN the factors need (MA48AD:
// the largest over the trials of the analysis, twice that unless the values
// are symmetric, as a reserve for later values that fill in more);
// INFO(4): entries of
// A and JCN the analysis needs (pattern and entry map); INFO(5) distinct
// entries; INFO(6) duplicates; INFO(7) method (1 left-looking, 2/3
// multifrontal with the symmetric/unsymmetric strategy); INFO(8) diagonal
// blocks; INFO(10), INFO(11) factor storage of the left-looking and of the
// multifrontal trial (0 if not tried). RINFO(1): the analysis' estimate of
// the factorization's flops.
#include "kernels/kernel_api.h"

QO_KERNEL_BEGIN

QO_KERNEL_API void MA48ID(double* cntl, int* icntl);

// JOB must be 1.
QO_KERNEL_API void MA48AD(const int* m, const int* n, const int* ne,
                          const int* job, const int* la, double* a, int* irn,
                          int* jcn, int* keep, const double* cntl,
                          const int* icntl, int* iw, int* info,
                          double* rinfo);

// JOB 1 to 3 all factorize with the analysed preorder. The three trailing
// arguments are accepted and not used.
QO_KERNEL_API void MA48BD(const int* m, const int* n, const int* ne,
                          const int* job, const int* la, double* a, int* irn,
                          int* jcn, int* keep, const double* cntl,
                          const int* icntl, double* w, int* iw, int* info,
                          double* rinfo, const int* extra1, const int* extra2,
                          const double* extra3);

// trans: 0 solves A x = rhs, nonzero A' x = rhs (a logical). rhs is read in
// full before x is written, so they may be the same array. JOB is accepted
// and not used (no iterative refinement); ERROR(1..3) are set to 0.
QO_KERNEL_API void MA48CD(const int* m, const int* n, const int* trans,
                          const int* job, const int* la, const double* a,
                          const int* irn, const int* keep, const double* cntl,
                          const int* icntl, const double* rhs, double* x,
                          double* error, double* w, int* iw, int* info);

QO_KERNEL_END
