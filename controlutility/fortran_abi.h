/*
 * Declares the system routines by hand, so that wrappers can call them without a header of the
 * library. C linkage carries no argument types, so the linker cannot notice a declaration that
 * disagrees with the library: order, widths and the number of trailing lengths have to be right
 * here. Routines with character arguments take one flen for each, in the order of the characters.
 */
#pragma once
// The system BLAS/LAPACK as gfortran-compiled libraries export them: lower
// case names with a trailing underscore, every argument by address, and the
// lengths of the character arguments appended at the end as size_t.
// This is the only place of the project that knows that convention.
#include <cstddef>

namespace qo_fortran {
using flen = std::size_t;
}

extern "C" {
// An int argument fits a library built with 32-bit INTEGER; one built with 64-bit integers would
// read beyond it.
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
void daxpy_(const int* n, const double* alpha, const double* x, const int* incx,
            double* y, const int* incy);
double ddot_(const int* n, const double* x, const int* incx, const double* y,
             const int* incy);
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha,
            const double* a, const int* lda, const double* x, const int* incx,
            const double* beta, double* y, const int* incy, qo_fortran::flen);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n,
            const int* k, const double* alpha, const double* a, const int* lda,
            const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, qo_fortran::flen, qo_fortran::flen);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* beta,
            double* c, const int* ldc, qo_fortran::flen, qo_fortran::flen);
// Four character arguments need four lengths: side, uplo, transa, diag.
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag,
            const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, double* b, const int* ldb, qo_fortran::flen,
            qo_fortran::flen, qo_fortran::flen, qo_fortran::flen);
void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n,
            const double* a, const int* lda, double* x, const int* incx,
            qo_fortran::flen, qo_fortran::flen, qo_fortran::flen);
// A positive info means the matrix is not positive definite and the factorisation stopped; a
// negative one names an illegal argument.
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info,
             qo_fortran::flen);
void dpotrs_(const char* uplo, const int* n, const int* nrhs, const double* a,
             const int* lda, double* b, const int* ldb, int* info, qo_fortran::flen);
// The pivots in ipiv count rows from 1 and belong to the factors left in a; dgetrs_ needs both
// unchanged.
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a,
             const int* lda, const int* ipiv, double* b, const int* ldb, int* info,
             qo_fortran::flen);
// Destroys the contents of a. With lwork = -1 it only computes the best work size and returns it
// in work[0].
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt,
             const int* ldvt, double* work, const int* lwork, int* info,
             qo_fortran::flen, qo_fortran::flen);
}
