// The batched Jacobi lanes of the baseline instruction set: one matrix at a
// time in plain C++, or two by two in SSE2 registers (every x86-64).
#include "controlutility/jacobi_lanes.h"
#include "controlutility/svd_lanes.h"

int qo_svd_lanes::baselineLanes(int width, int n, const double* const* mats, int used,
                                double* const* out, int maxSweeps)
{
#if defined(__SSE2__)
    if (width == 2) return lanes<VectorLanes<Double2, Long2>>(n, mats, used, out, maxSweeps);
#endif
    return lanes<ScalarLanes>(n, mats, used, out, maxSweeps);
}
