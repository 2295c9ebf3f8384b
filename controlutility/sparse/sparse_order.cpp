// Fill-reducing elimination order of a symmetric pattern: SuiteSparse's
// approximate minimum degree on A + A'.
#include <amd.h>

#include "kernels/sparse_kernels.h"

extern "C" {

void SMAMD(const int* n, const int* rowStart, const int* colIndex, int* perm, int* status)
{
    *status = 0;
    if (*n <= 0) return;
    double control[AMD_CONTROL];
    double info[AMD_INFO];
    amd_defaults(control);
    // AMD reads a pattern by columns; a row pattern is that of A', and the
    // order depends on A + A' only.
    const int result = amd_order(*n, rowStart, colIndex, perm, control, info);
    if (result != AMD_OK && result != AMD_OK_BUT_JUMBLED) *status = -1;
}

} // extern "C"
