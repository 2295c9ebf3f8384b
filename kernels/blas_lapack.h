/*
 * Declares the dense linear algebra entry points that C++ code calls in the kernel library: vector
 * operations, matrix products, triangular solves, factorizations and the singular value
 * decomposition. Scalars are passed by pointer and matrices are column-major with a leading
 * dimension, so element (i, j), counted from 0, is at a[i + j * lda]. The factorization routines
 * overwrite their input, and the matching solve routines take that result.
 */
#pragma once
// Dense BLAS- and LAPACK-named kernels of the numerical kernel library.
// Each has the published contract of the routine of the same name; the
// character arguments are each followed by their length (1).
#include "kernels/kernel_api.h"

QO_KERNEL_BEGIN

QO_KERNEL_API void DCOPY(const int* n, const double* x, const int* incx,
                         double* y, const int* incy);
// Adds to y in place, so y must hold valid values on entry, unlike in DCOPY.
QO_KERNEL_API void DAXPY(const int* n, const double* alpha, const double* x,
                         const int* incx, double* y, const int* incy);
QO_KERNEL_API double DDOT(const int* n, const double* x, const int* incx,
                          const double* y, const int* incy);
// m and n describe a as stored, not after transposition, so with trans 'T' x has m elements and y
// has n.
QO_KERNEL_API void DGEMV(const char* trans, qo_charlen transLen,
                         const int* m, const int* n, const double* alpha,
                         const double* a, const int* lda, const double* x,
                         const int* incx, const double* beta, double* y,
                         const int* incy);
// Here m, n and k are the sizes after transposition: op(a) is m by k and op(b) is k by n. c must
// not overlap a or b.
QO_KERNEL_API void DGEMM(const char* transa, qo_charlen transaLen,
                         const char* transb, qo_charlen transbLen,
                         const int* m, const int* n, const int* k,
                         const double* alpha, const double* a, const int* lda,
                         const double* b, const int* ldb, const double* beta,
                         double* c, const int* ldc);
// Updates only the triangle of c named by uplo; code that needs the full matrix must mirror it.
QO_KERNEL_API void DSYRK(const char* uplo, qo_charlen uploLen,
                         const char* trans, qo_charlen transLen,
                         const int* n, const int* k, const double* alpha,
                         const double* a, const int* lda, const double* beta,
                         double* c, const int* ldc);
// The solution replaces the right-hand sides in b. No test for singularity is made, so a zero on a
// non-unit diagonal has to be ruled out beforehand.
QO_KERNEL_API void DTRSM(const char* side, qo_charlen sideLen,
                         const char* uplo, qo_charlen uploLen,
                         const char* transa, qo_charlen transaLen,
                         const char* diag, qo_charlen diagLen,
                         const int* m, const int* n, const double* alpha,
                         const double* a, const int* lda, double* b,
                         const int* ldb);
QO_KERNEL_API void DTRSV(const char* uplo, qo_charlen uploLen,
                         const char* trans, qo_charlen transLen,
                         const char* diag, qo_charlen diagLen,
                         const int* n, const double* a, const int* lda,
                         double* x, const int* incx);

// Cholesky factorization A = U'U (uplo 'U') or LL' (uplo 'L') in place.
// `block` is a blocking hint: values above 0 ask for a blocked factorization
// with that block size; 0 or below leave the choice to the kernel.
QO_KERNEL_API void MYDPOTRF(const char* uplo, qo_charlen uploLen, const int* n,
                            double* a, const int* lda, int* block, int* info);
// Expects the factor from MYDPOTRF with the same uplo, and only after that call returned info 0.
QO_KERNEL_API void DPOTRS(const char* uplo, qo_charlen uploLen, const int* n,
                          const int* nrhs, const double* a, const int* lda,
                          double* b, const int* ldb, int* info);
// The pivots in ipiv count from 1. A positive info means an exactly zero pivot, and the factors
// must then not be used for solving.
QO_KERNEL_API void DGETRF(const int* m, const int* n, double* a,
                          const int* lda, int* ipiv, int* info);
QO_KERNEL_API void DGETRS(const char* trans, qo_charlen transLen, const int* n,
                          const int* nrhs, const double* a, const int* lda,
                          const int* ipiv, double* b, const int* ldb,
                          int* info);
// Destroys the contents of a and returns the transpose of V, not V itself. Calling with lwork -1
// only stores the best work size in work[0].
QO_KERNEL_API void DGESVD(const char* jobu, qo_charlen jobuLen,
                          const char* jobvt, qo_charlen jobvtLen,
                          const int* m, const int* n, double* a,
                          const int* lda, double* s, double* u,
                          const int* ldu, double* vt, const int* ldvt,
                          double* work, const int* lwork, int* info);

QO_KERNEL_END
