#pragma once
// The kernels MYDPOTRF and DPOTRS on small orders, upper triangle: plain
// loops in the caller's array. At these orders the system routines spend
// more on their entry (work buffers, dispatch, the turn of the BLAS lock)
// than on the arithmetic; the loops need neither buffers nor the lock.

namespace qo_small_cholesky {

// Largest order that takes these loops.
constexpr int kMaxOrder = 32;

// A = U'U in the upper triangle of the n x n column-major a (leading
// dimension lda), by columns: column j of U from the columns before it.
// Returns 0, or j + 1 when the j-th pivot (0-based) is not positive (or not
// a number); a(j, j) then holds that pivot and later columns are untouched.
int factorUpper(int n, double* a, int lda);

// U'U X = B for the nrhs columns of b (leading dimension ldb), with U from
// factorUpper.
void solveUpper(int n, int nrhs, const double* a, int lda, double* b, int ldb);

} // namespace qo_small_cholesky
