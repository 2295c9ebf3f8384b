#pragma once
// Tolerances of the solver tests, relative to size and machine precision.
#include <algorithm>
#include <limits>

namespace qotest {

// The largest normwise backward error ||b - A x|| / (||A|| ||x|| + ||b||)
// accepted from a stable solve of order n.
inline double backwardErrorLimit(int n)
{
    return 10.0 * std::max(n, 1) * std::numeric_limits<double>::epsilon();
}

} // namespace qotest
