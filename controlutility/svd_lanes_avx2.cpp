// The batched Jacobi lanes four by four in AVX registers. The build
// compiles this file alone for AVX2 (without FMA); svd_batch.cpp calls it
// only on processors that have AVX2.
#include "controlutility/jacobi_lanes.h"
#include "controlutility/svd_lanes.h"

bool qo_svd_lanes::avx2Built()
{
#if defined(__AVX2__)
    return true;
#else
    return false;
#endif
}

int qo_svd_lanes::avx2Lanes(int n, const double* const* mats, int used, double* const* out,
                            int maxSweeps)
{
#if defined(__AVX2__)
    return lanes<VectorLanes<Double4, Long4>>(n, mats, used, out, maxSweeps);
#else
    return baselineLanes(1, n, mats, used, out, maxSweeps); // not reached: avx2Built() is false
#endif
}
