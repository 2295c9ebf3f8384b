// BLAS-named kernels bound onto the system BLAS.
#include "kernels/blas_lapack.h"
#include "controlutility/fortran_abi.h"
#include "controlutility/kernel_lock.h"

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
    const qo_kernel::SystemBlasLock lock;
    dgemv_(trans, m, n, alpha, a, lda, x, incx, beta, y, incy,
           static_cast<qo_fortran::flen>(transLen));
}

void DGEMM(const char* transa, qo_charlen transaLen, const char* transb,
           qo_charlen transbLen, const int* m, const int* n, const int* k,
           const double* alpha, const double* a, const int* lda, const double* b,
           const int* ldb, const double* beta, double* c, const int* ldc)
{
    const qo_kernel::SystemBlasLock lock;
    dgemm_(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc,
           static_cast<qo_fortran::flen>(transaLen),
           static_cast<qo_fortran::flen>(transbLen));
}

void DSYRK(const char* uplo, qo_charlen uploLen, const char* trans, qo_charlen transLen,
           const int* n, const int* k, const double* alpha, const double* a,
           const int* lda, const double* beta, double* c, const int* ldc)
{
    const qo_kernel::SystemBlasLock lock;
    dsyrk_(uplo, trans, n, k, alpha, a, lda, beta, c, ldc,
           static_cast<qo_fortran::flen>(uploLen), static_cast<qo_fortran::flen>(transLen));
}

void DTRSM(const char* side, qo_charlen sideLen, const char* uplo, qo_charlen uploLen,
           const char* transa, qo_charlen transaLen, const char* diag, qo_charlen diagLen,
           const int* m, const int* n, const double* alpha, const double* a,
           const int* lda, double* b, const int* ldb)
{
    const qo_kernel::SystemBlasLock lock;
    dtrsm_(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb,
           static_cast<qo_fortran::flen>(sideLen), static_cast<qo_fortran::flen>(uploLen),
           static_cast<qo_fortran::flen>(transaLen), static_cast<qo_fortran::flen>(diagLen));
}

void DTRSV(const char* uplo, qo_charlen uploLen, const char* trans, qo_charlen transLen,
           const char* diag, qo_charlen diagLen, const int* n, const double* a,
           const int* lda, double* x, const int* incx)
{
    const qo_kernel::SystemBlasLock lock;
    dtrsv_(uplo, trans, diag, n, a, lda, x, incx, static_cast<qo_fortran::flen>(uploLen),
           static_cast<qo_fortran::flen>(transLen), static_cast<qo_fortran::flen>(diagLen));
}

} // extern "C"
