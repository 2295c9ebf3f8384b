#pragma once
// Sparse LU factorization with the MA48 calling sequence: MA48ID sets
// default controls, MA48AD analyses a pattern, MA48BD factorizes values with
// that analysis, MA48CD solves with the factors. All state lives in the
// caller's arrays (A, IRN, JCN, KEEP, W, IW), so a copy of the arrays is an
// independent factorization.
//
// Arrays (1-based names as in the routine descriptions):
//   A, IRN, JCN  LA entries; on entry to MA48AD/MA48BD the first NE entries
//                hold the values and the 1-based row and column indices of
//                the matrix entries.
//   KEEP         10*N + 7 integers: analysis and factorization data that
//                must survive between the calls.
//   W            4*N reals, IW 9*N integers: work space.
//   CNTL(5), ICNTL(9), INFO(12), RINFO(1), ERROR(3).
#include "kernels/kernel_api.h"

QO_KERNEL_BEGIN

QO_KERNEL_API void MA48ID(double* cntl, int* icntl);

QO_KERNEL_API void MA48AD(const int* m, const int* n, const int* ne,
                          const int* job, const int* la, double* a, int* irn,
                          int* jcn, int* keep, const double* cntl,
                          const int* icntl, int* iw, int* info,
                          double* rinfo);

QO_KERNEL_API void MA48BD(const int* m, const int* n, const int* ne,
                          const int* job, const int* la, double* a, int* irn,
                          int* jcn, int* keep, const double* cntl,
                          const int* icntl, double* w, int* iw, int* info,
                          double* rinfo, const int* extra1, const int* extra2,
                          const double* extra3);

// trans: 0 solves A x = rhs, nonzero A' x = rhs (a logical).
QO_KERNEL_API void MA48CD(const int* m, const int* n, const int* trans,
                          const int* job, const int* la, const double* a,
                          const int* irn, const int* keep, const double* cntl,
                          const int* icntl, const double* rhs, double* x,
                          double* error, double* w, int* iw, int* info);

QO_KERNEL_END
