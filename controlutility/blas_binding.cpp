// BLAS-named kernels bound onto the system BLAS.
#include "kernels/blas_lapack.h"
#include "controlutility/argument_checks.h"
#include "controlutility/fortran_abi.h"
#include "controlutility/kernel_lock.h"

// The system BLAS reports an illegal argument through XERBLA, which prints
// (and in the reference version stops the program). These routines have no
// INFO, so the argument checks of each one's contract are made first and a
// call with an illegal argument returns at once, having changed nothing, as
// the routine does after its report.
using qo_kernel::atLeastOne;
using qo_kernel::oneOf;

extern "C" {

// Passes BLAS calls, whose character arguments each carry a length right behind them, on to the
// system routines, which want those lengths last. The three vector routines are forwarded as they
// are. Each matrix routine first works out how many rows its arrays must have, returns early on an
// illegal argument, and otherwise holds a SystemBlasLock during the system call. The checks read
// the arguments through their pointers, so these must be valid even when a dimension is zero.
void DCOPY(const int* n, const double* x, const int* incx, double* y, const int* incy)
{
    dcopy_(n, x, incx, y, incy);
}

// Needs no argument check: BLAS defines no illegal argument here, and n below 1 leaves y
// unchanged.
void DAXPY(const int* n, const double* alpha, const double* x, const int* incx,
           double* y, const int* incy)
{
    daxpy_(n, alpha, x, incx, y, incy);
}

// BLAS defines the result as 0.0 for n below 1.
double DDOT(const int* n, const double* x, const int* incx, const double* y,
            const int* incy)
{
    return ddot_(n, x, incx, y, incy);
}

void DGEMV(const char* trans, qo_charlen transLen, const int* m, const int* n,
           const double* alpha, const double* a, const int* lda, const double* x,
           const int* incx, const double* beta, double* y, const int* incy)
{
    // lda describes a as it is stored, so it is compared with m whatever trans says. Even m = 0
    // needs lda of at least 1. Negative strides are legal; only zero is refused.
    if (!oneOf(*trans, "NTC") || *m < 0 || *n < 0 || *lda < atLeastOne(*m) || *incx == 0 || *incy == 0)
        return;
    // Declared after the checks, so a refused call never takes the lock; its scope ends after the
    // system routine has returned.
    const qo_kernel::SystemBlasLock lock;
    dgemv_(trans, m, n, alpha, a, lda, x, incx, beta, y, incy,
           static_cast<qo_fortran::flen>(transLen));
}

void DGEMM(const char* transa, qo_charlen transaLen, const char* transb,
           qo_charlen transbLen, const int* m, const int* n, const int* k,
           const double* alpha, const double* a, const int* lda, const double* b,
           const int* ldb, const double* beta, double* c, const int* ldc)
{
    // A transposed factor is stored with its dimensions swapped. For m = 2, k = 5 and transa 'T',
    // a has 5 rows and lda must be at least 5. An illegal letter also lands in the second branch,
    // but the next test refuses it.
    const int rowsA = oneOf(*transa, "N") ? *m : *k, rowsB = oneOf(*transb, "N") ? *k : *n;
    if (!oneOf(*transa, "NTC") || !oneOf(*transb, "NTC") || *m < 0 || *n < 0 || *k < 0 ||
        *lda < atLeastOne(rowsA) || *ldb < atLeastOne(rowsB) || *ldc < atLeastOne(*m))
        return;
    const qo_kernel::SystemBlasLock lock;
    dgemm_(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc,
           static_cast<qo_fortran::flen>(transaLen),
           static_cast<qo_fortran::flen>(transbLen));
}

void DSYRK(const char* uplo, qo_charlen uploLen, const char* trans, qo_charlen transLen,
           const int* n, const int* k, const double* alpha, const double* a,
           const int* lda, const double* beta, double* c, const int* ldc)
{
    // c is n by n either way; a has n rows when it is used as stored and k rows when transposed.
    const int rowsA = oneOf(*trans, "N") ? *n : *k;
    if (!oneOf(*uplo, "UL") || !oneOf(*trans, "NTC") || *n < 0 || *k < 0 || *lda < atLeastOne(rowsA) ||
        *ldc < atLeastOne(*n))
        return;
    const qo_kernel::SystemBlasLock lock;
    dsyrk_(uplo, trans, n, k, alpha, a, lda, beta, c, ldc,
           static_cast<qo_fortran::flen>(uploLen), static_cast<qo_fortran::flen>(transLen));
}

void DTRSM(const char* side, qo_charlen sideLen, const char* uplo, qo_charlen uploLen,
           const char* transa, qo_charlen transaLen, const char* diag, qo_charlen diagLen,
           const int* m, const int* n, const double* alpha, const double* a,
           const int* lda, double* b, const int* ldb)
{
    // The triangular matrix has order m on the left of b and order n on its right. With side 'R',
    // m = 3 and n = 8, lda must be at least 8 while ldb needs only 3.
    const int rowsA = oneOf(*side, "L") ? *m : *n;
    if (!oneOf(*side, "LR") || !oneOf(*uplo, "UL") || !oneOf(*transa, "NTC") || !oneOf(*diag, "UN") || *m < 0 ||
        *n < 0 || *lda < atLeastOne(rowsA) || *ldb < atLeastOne(*m))
        return;
    const qo_kernel::SystemBlasLock lock;
    dtrsm_(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb,
           static_cast<qo_fortran::flen>(sideLen), static_cast<qo_fortran::flen>(uploLen),
           static_cast<qo_fortran::flen>(transaLen), static_cast<qo_fortran::flen>(diagLen));
}

// Overwrites the right-hand side in x with the solution. BLAS does not test for a singular matrix,
// so a zero on a non-unit diagonal has to be ruled out by the caller.
void DTRSV(const char* uplo, qo_charlen uploLen, const char* trans, qo_charlen transLen,
           const char* diag, qo_charlen diagLen, const int* n, const double* a,
           const int* lda, double* x, const int* incx)
{
    if (!oneOf(*uplo, "UL") || !oneOf(*trans, "NTC") || !oneOf(*diag, "UN") || *n < 0 || *lda < atLeastOne(*n) ||
        *incx == 0)
        return;
    const qo_kernel::SystemBlasLock lock;
    dtrsv_(uplo, trans, diag, n, a, lda, x, incx, static_cast<qo_fortran::flen>(uploLen),
           static_cast<qo_fortran::flen>(transLen), static_cast<qo_fortran::flen>(diagLen));
}

} // extern "C"
