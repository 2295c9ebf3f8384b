#pragma once
// Singular values of many small square matrices in one call, for the
// gain-matrix analysis' candidates.
#include "kernels/kernel_api.h"

QO_KERNEL_BEGIN

// For each of the `count` n x n matrices stored one after another in a
// (column-major, leading dimension n, n*n doubles apart), its n singular
// values in non-increasing order go to s (n doubles apart); a is not
// changed. The values are those DGESVD computes, to a few units in the
// last place of the largest, and the same bits on every processor. INFO is
// 0 on success; otherwise it is the 1-based number of the first matrix that
// could not be decomposed (an entry that is not finite, Jacobi sweeps that
// did not converge within their limit, or DGESVD reporting failure) and the
// values of the matrices before it are set. Each matrix's values are the
// same bits whether it is decomposed alone or with any others.
QO_KERNEL_API void DGESVDBATCH(const int* n, const int* count, const double* a, double* s,
                               int* info);

QO_KERNEL_END
