#pragma once
// The supernodal structure of a CholeskySolver, viewed in its vectors.
#include "solvers/CholeskySolver.h"
#include "solvers/cholesky_supernodal.h"

namespace QoMathLA {
namespace cholesky {

// Header of factorIndex, then its sections.
enum { kSupernodes = 0, kMaxRows = 1, kRowCount = 2, kEntryCount = 3, kHeader = 4 };

inline Supernodal viewOf(const CholeskySolver& c)
{
    Supernodal f;
    const int* h = c.factorIndex.getData();
    f.n = c.order;
    f.nsuper = h[kSupernodes];
    f.maxRows = h[kMaxRows];
    f.superStart = c.superStart.getData();
    f.rowStart = c.superRowStart.getData();
    f.valueStart = c.superValueStart.getData();
    f.superOf = c.superOfColumn.getData();
    f.rows = h + kHeader;
    f.assemblyStart = f.rows + h[kRowCount];
    f.assemblySource = f.assemblyStart + f.nsuper + 1;
    f.assemblyTarget = f.assemblySource + h[kEntryCount];
    return f;
}

} // namespace cholesky
} // namespace QoMathLA
