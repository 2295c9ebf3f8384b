#pragma once
// Lengths of the solvers' int-indexed work arrays, computed in 64 bits: the
// length, or std::bad_alloc before anything is allocated when it does not
// fit an int (as Matrix and SparseMatrix refuse such sizes).
#include <climits>
#include <new>

namespace QoMathLA {

inline int checkedLength(long long length)
{
    if (length < 0 || length > INT_MAX) throw std::bad_alloc();
    return static_cast<int>(length);
}

} // namespace QoMathLA
