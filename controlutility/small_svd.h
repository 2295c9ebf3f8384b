#pragma once
// The kernel DGESVD's own path for matrices of at most 4 rows (m >= n): the
// Jacobi sweeps of the batched lanes on one matrix, with U and V'; anything
// else, and sweeps that do not converge, go to LAPACK's DGESVD.

namespace qo_small_svd {

// Handles DGESVD's call when JOBU is 'O', JOBVT is 'A' or 'N', 1 <= n <= m <= 4,
// every argument is valid and every entry is finite; returns false (with
// nothing written) otherwise, and then the caller runs LAPACK's DGESVD.
// On success A's first n columns hold U, s the singular values in
// non-increasing order, VT (when JOBVT is 'A') the n x n matrix V', and
// INFO is 0.
bool dgesvd(char jobu, char jobvt, int m, int n, double* a, int lda, double* s, int ldu, double* vt,
            int ldvt, double* work, int lwork, int* info);

// True when every entry of the m x n column-major a (leading dimension lda)
// is finite.
bool allFinite(int m, int n, const double* a, int lda);

} // namespace qo_small_svd
