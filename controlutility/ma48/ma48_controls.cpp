// Default controls, and the controls as the routines use them.
#include <algorithm>
#include <cmath>

#include "kernels/ma48.h"
#include "controlutility/ma48/ma48_layout.h"

extern "C" void MA48ID(double* cntl, int* icntl)
{
    cntl[0] = 0.5;    // not used
    cntl[1] = 0.1;    // pivot threshold u
    cntl[2] = 0.0;    // not used
    cntl[3] = 0.0;    // absolute pivot tolerance
    cntl[4] = 0.5;    // not used
    icntl[0] = 6;     // not used (no output is written)
    icntl[1] = 6;     // not used
    icntl[2] = 2;     // not used
    icntl[3] = 3;     // not used (the pivot search always covers the column)
    icntl[4] = 32;    // not used
    icntl[5] = 1;     // smallest diagonal block of the block-triangular form
    icntl[6] = 0;     // method: automatic choice
    icntl[7] = 0;     // not used
    icntl[8] = 10;    // not used
}

namespace qo_ma48 {

Controls readControls(const double* cntl, const int* icntl)
{
    Controls c;
    // A NaN threshold counts as 0 (accept the largest entry of the column).
    c.u = std::isnan(cntl[1]) ? 0.0 : std::min(1.0, std::max(0.0, cntl[1]));
    c.pivotTol = std::isnan(cntl[3]) ? 0.0 : std::max(0.0, cntl[3]);
    c.minBlock = icntl[5];
    c.method = icntl[6];
    return c;
}

} // namespace qo_ma48
