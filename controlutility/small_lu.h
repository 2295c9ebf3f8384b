#pragma once
// The kernels DGETRF and DGETRS ('N') on small orders: plain loops in the
// caller's arrays, for the reason small_cholesky.h gives.

namespace qo_small_lu {

// Largest order that takes these loops.
constexpr int kMaxOrder = 24;

// P A = L U of the n x n column-major a (leading dimension lda) by partial
// pivoting on the largest magnitude (the first of equal ones), as DGETRF:
// ipiv 1-based, row j interchanged with row ipiv[j]. Returns 0, or j + 1
// for the first exactly zero pivot U(j, j) (0-based j); the factorization
// is completed all the same.
int factor(int n, double* a, int lda, int* ipiv);

// A X = B for the nrhs columns of b (leading dimension ldb) with the
// factors of factor.
void solve(int n, int nrhs, const double* a, int lda, const int* ipiv, double* b, int ldb);

} // namespace qo_small_lu
