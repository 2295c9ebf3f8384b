// BLAS-named kernels bound onto the system BLAS.
#include "kernels/blas_lapack.h"
#include "controlutility/fortran_abi.h"

extern "C" {

void DCOPY(const int* n, const double* x, const int* incx, double* y, const int* incy)
{
    dcopy_(n, x, incx, y, incy);
}

void DAXPY(const int* n, const double* alpha, const double* x, const int* incx,
           double* y, const int* incy)
{
    daxpy_(n, alpha, x, incx, y, incy);
}

double DDOT(const int* n, const double* x, const int* incx, const double* y,
            const int* incy)
{
    return ddot_(n, x, incx, y, incy);
}

void DGEMV(const char* trans, qo_charlen transLen, const int* m, const int* n,
           const double* alpha, const double* a, const int* lda, const double* x,
           const int* incx, const double* beta, double* y, const int* incy)
{
    dgemv_(trans, m, n, alpha, a, lda, x, incx, beta, y, incy,
           static_cast<qo_fortran::flen>(transLen));
}

void DGEMM(const char* transa, qo_charlen transaLen, const char* transb,
           qo_charlen transbLen, const int* m, const int* n, const int* k,
           const double* alpha, const double* a, const int* lda, const double* b,
           const int* ldb, const double* beta, double* c, const int* ldc)
{
    dgemm_(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc,
           static_cast<qo_fortran::flen>(transaLen),
           static_cast<qo_fortran::flen>(transbLen));
}

} // extern "C"
