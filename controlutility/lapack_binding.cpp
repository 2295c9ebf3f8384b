// LAPACK-named kernels bound onto the system LAPACK.
#include "kernels/blas_lapack.h"
#include "controlutility/argument_checks.h"
#include "controlutility/fortran_abi.h"
#include "controlutility/kernel_lock.h"
#include "controlutility/small_cholesky.h"
#include "controlutility/small_lu.h"
#include "controlutility/small_svd.h"

// The system LAPACK reports an illegal argument through XERBLA, which prints
// (and in the reference version stops the program). Every caller here reads
// INFO, so the argument checks of each routine's contract are made first and
// an illegal argument returns INFO = -(its position) without calling it.
using qo_kernel::atLeastOne;
using qo_kernel::oneOf;

extern "C" {

void MYDPOTRF(const char* uplo, qo_charlen uploLen, const int* n, double* a,
              const int* lda, int* /*block*/, int* info)
{
    if (!oneOf(*uplo, "UL")) *info = -1;
    else if (*n < 0) *info = -2;
    else if (*lda < atLeastOne(*n)) *info = -4;
    else *info = 0;
    if (*info != 0) return;
    if (*n <= qo_small_cholesky::kMaxOrder && oneOf(*uplo, "U")) {
        *info = qo_small_cholesky::factorUpper(*n, a, *lda);
        return;
    }
    // The system factorization chooses its own blocking.
    const qo_kernel::SystemBlasLock lock;
    dpotrf_(uplo, n, a, lda, info, static_cast<qo_fortran::flen>(uploLen));
    // Some optimised LAPACKs test a pivot only with "<= 0" and so pass a NaN
    // one; the factor's diagonal holds the pivots' square roots, so the first
    // that is not positive names the minor that failed, as LAPACK specifies.
    if (*info == 0)
        for (int j = 0; j < *n; ++j)
            if (!(a[j + static_cast<long>(j) * *lda] > 0.0)) {
                *info = j + 1;
                break;
            }
}

void DPOTRS(const char* uplo, qo_charlen uploLen, const int* n, const int* nrhs,
            const double* a, const int* lda, double* b, const int* ldb, int* info)
{
    if (!oneOf(*uplo, "UL")) *info = -1;
    else if (*n < 0) *info = -2;
    else if (*nrhs < 0) *info = -3;
    else if (*lda < atLeastOne(*n)) *info = -5;
    else if (*ldb < atLeastOne(*n)) *info = -7;
    else *info = 0;
    if (*info != 0) return;
    if (*n <= qo_small_cholesky::kMaxOrder && oneOf(*uplo, "U")) {
        qo_small_cholesky::solveUpper(*n, *nrhs, a, *lda, b, *ldb);
        return;
    }
    const qo_kernel::SystemBlasLock lock;
    dpotrs_(uplo, n, nrhs, a, lda, b, ldb, info, static_cast<qo_fortran::flen>(uploLen));
}

void DGETRF(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info)
{
    if (*m < 0) *info = -1;
    else if (*n < 0) *info = -2;
    else if (*lda < atLeastOne(*m)) *info = -4;
    else *info = 0;
    if (*info != 0) return;
    if (*m == *n && *n <= qo_small_lu::kMaxOrder) {
        *info = qo_small_lu::factor(*n, a, *lda, ipiv);
        return;
    }
    const qo_kernel::SystemBlasLock lock;
    dgetrf_(m, n, a, lda, ipiv, info);
}

void DGETRS(const char* trans, qo_charlen transLen, const int* n, const int* nrhs,
            const double* a, const int* lda, const int* ipiv, double* b, const int* ldb,
            int* info)
{
    // (Some system builds also detect a bad argument here but leave INFO at 0.)
    const char t = *trans;
    const int order = *n;
    const int minLead = order > 1 ? order : 1;
    int bad = 0;
    if (t != 'N' && t != 'n' && t != 'T' && t != 't' && t != 'C' && t != 'c') bad = -1;
    else if (order < 0) bad = -2;
    else if (*nrhs < 0) bad = -3;
    else if (*lda < minLead) bad = -5;
    else if (*ldb < minLead) bad = -8;
    if (bad != 0) {
        *info = bad;
        return;
    }
    if ((t == 'N' || t == 'n') && order <= qo_small_lu::kMaxOrder) {
        *info = 0;
        qo_small_lu::solve(order, *nrhs, a, *lda, ipiv, b, *ldb);
        return;
    }
    const qo_kernel::SystemBlasLock lock;
    dgetrs_(trans, n, nrhs, a, lda, ipiv, b, ldb, info,
            static_cast<qo_fortran::flen>(transLen));
}

void DGESVD(const char* jobu, qo_charlen jobuLen, const char* jobvt, qo_charlen jobvtLen,
            const int* m, const int* n, double* a, const int* lda, double* s, double* u,
            const int* ldu, double* vt, const int* ldvt, double* work, const int* lwork,
            int* info)
{
    const int mn = *m < *n ? *m : *n, mx = *m < *n ? *n : *m;
    const bool wantU = oneOf(*jobu, "AS"), allVt = oneOf(*jobvt, "A"), someVt = oneOf(*jobvt, "S");
    int bad = 0;
    if (!oneOf(*jobu, "ASON")) bad = -1;
    else if (!oneOf(*jobvt, "ASON") || (oneOf(*jobu, "O") && oneOf(*jobvt, "O"))) bad = -2;
    else if (*m < 0) bad = -3;
    else if (*n < 0) bad = -4;
    else if (*lda < atLeastOne(*m)) bad = -6;
    else if (*ldu < 1 || (wantU && *ldu < *m)) bad = -9;
    else if (*ldvt < 1 || (allVt && *ldvt < *n) || (someVt && *ldvt < mn)) bad = -11;
    else if (*lwork != -1) {
        // The documented least workspace: 5 min(m, n) when the long side is
        // at least 1.6 times the short one and no vectors of that side are
        // wanted, max(3 min + max, 5 min) otherwise (the routine itself needs
        // no more than that on any path).
        const int crossover = static_cast<int>(mn * 1.6);
        const bool shortPath = *m >= *n ? (*m >= crossover && oneOf(*jobu, "N"))
                                        : (*n >= crossover && oneOf(*jobvt, "N"));
        const int least = shortPath ? 5 * mn : (3 * mn + mx > 5 * mn ? 3 * mn + mx : 5 * mn);
        if (*lwork < atLeastOne(least)) bad = -13;
    }
    if (bad != 0) {
        *info = bad;
        return;
    }
    // Orders up to 4 (the analysis' candidates) take the Jacobi path.
    if (*m <= 4 && qo_small_svd::dgesvd(*jobu, *jobvt, *m, *n, a, *lda, s, *ldu, vt, *ldvt,
                                        work, *lwork, info))
        return;
    // The system routine does not return on some matrices with an infinite
    // entry; a matrix that is not finite is refused with INFO = 1 instead.
    const int minWork = 3 * mn + mx > 5 * mn ? 3 * mn + mx : 5 * mn;
    if (*m >= 0 && *n >= 0 && *lda >= (*m > 1 ? *m : 1) && *lwork >= minWork && *lwork >= 1 &&
        !qo_small_svd::allFinite(*m, *n, a, *lda)) {
        *info = 1;
        return;
    }
    const qo_kernel::SystemBlasLock lock;
    dgesvd_(jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, info,
            static_cast<qo_fortran::flen>(jobuLen), static_cast<qo_fortran::flen>(jobvtLen));
}

} // extern "C"
