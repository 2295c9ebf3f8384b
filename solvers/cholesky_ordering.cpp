// Fill-reducing elimination order: approximate minimum degree of A + A',
// computed by the kernel library.
#include "kernels/sparse_kernels.h"
#include "solvers/cholesky_supernodal.h"

namespace QoMathLA {
namespace cholesky {

bool minimumDegreeOrder(int n, const int* rowStart, const int* colIndex, int* perm)
{
    int status = 0;
    SMAMD(&n, rowStart, colIndex, perm, &status);
    return status == 0;
}

} // namespace cholesky
} // namespace QoMathLA
