// Fill-reducing elimination order: approximate minimum degree of A + A'.
#include <amd.h>

#include "solvers/cholesky_supernodal.h"

namespace QoMathLA {
namespace cholesky {

bool minimumDegreeOrder(int n, const int* rowStart, const int* colIndex, int* perm)
{
    if (n <= 0) return true;
    double control[AMD_CONTROL];
    double info[AMD_INFO];
    amd_defaults(control);
    // AMD reads a pattern by columns; a row pattern is that of A', and the
    // order depends on A + A' only. Diagonal entries are ignored.
    const int status = amd_order(n, rowStart, colIndex, perm, control, info);
    return status == AMD_OK || status == AMD_OK_BUT_JUMBLED;
}

} // namespace cholesky
} // namespace QoMathLA
