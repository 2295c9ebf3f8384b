#pragma once
// The lane paths of the batched singular values (svd_batch.cpp), one per
// instruction set, all from the one kernel of jacobi_lanes.h. Internal to
// the kernel library; the tests reach every path through svdBatchOnPath.

namespace qo_svd_lanes {

// Lanes of one group: up to 16 matrices are decomposed in step.
constexpr int kGroup = 16;
// Sweeps after which a lane that still rotates counts as not converged.
constexpr int kMaxSweeps = 30;

// Singular values of mats[0 .. used) (n x n with n = 1, 3 or 4, finite),
// largest first, into out[l]; returns the first l that did not converge in
// maxSweeps sweeps, or -1.
// baselineLanes with width 1 (plain C++) or 2 (SSE2), avx2Lanes four wide.
int baselineLanes(int width, int n, const double* const* mats, int used, double* const* out,
                  int maxSweeps);
int avx2Lanes(int n, const double* const* mats, int used, double* const* out, int maxSweeps);

// Whether the AVX2 lanes were compiled for AVX2 (x86-64 builds).
bool avx2Built();

enum Path { best = 0, plain = 1, sse2 = 2, avx2 = 3 };

// Whether this build and this processor can run a path.
bool pathAvailable(int path);

// DGESVDBATCH on the given path (best: the fastest one available) with the
// given sweep limit; returns INFO, or -1 (nothing done) for a path that
// pathAvailable refuses.
int svdBatchOnPath(int path, int n, int count,
                                                          const double* a, double* s,
                                                          int maxSweeps);

} // namespace qo_svd_lanes
