#pragma once
// Storage reuse shared by the two dense solvers: the working copy that a
// factorization overwrites, and a solve into the caller's vector.
#include <cstring>

#include "containers/Matrix.h"

namespace QoMathLA {
namespace dense_workspace {

// factor <- matrix as a deep assignment does (compact, untransposed, of
// matrix's logical shape), but into factor's own block when factor alone
// holds a compact block of that shape, so repeated factorizations of one
// order allocate nothing. A block shared with any other handle is left to
// its sharers and replaced.
inline void refill(Matrix<double>& factor, const Matrix<double>& matrix)
{
    const int r = matrix.getRows(), c = matrix.getColumns();
    const bool ownBlock = factor.storage.refCount && *factor.storage.refCount == 1 &&
                          factor.storage.data != matrix.storage.data;
    const bool sameShape = r >= 1 && c >= 1 && factor.rows == r && factor.cols == c &&
                           !factor.transposed && factor.getRows() == r &&
                           factor.getColumns() == c && factor.rowFirst == 0 &&
                           factor.colFirst == 0 && factor.storage.size == r * c;
    if (!ownBlock || !sameShape) {
        factor = matrix;
        return;
    }
    const bool compact = !matrix.transposed && matrix.rows == r && matrix.cols == c &&
                         matrix.rowFirst == 0 && matrix.colFirst == 0;
    if (compact)
        std::memcpy(factor.storage.data, matrix.storage.data,
                    static_cast<std::size_t>(r) * c * sizeof(double));
    else
        factor.copyValues(matrix);
}

// x <- the solution for b, written into x's own slice when x has b's length
// (x becomes a fresh compact copy of b otherwise). b is read in full before
// x is written, so x may be b itself or a view overlapping it.
// kernel(data, ldb) solves one compact right-hand side of ldb entries in
// place and returns the kernel's INFO.
template <class Kernel>
int solveInto(const Vector<double>& b, Vector<double>& x, Kernel kernel)
{
    const int len = b.getSize();
    const bool sameBlock = x.storage.data && x.storage.data == b.storage.data;
    const bool aliased = sameBlock && x.first == b.first && x.stride == b.stride;
    if (x.getSize() != len) {
        const int keepCode = x.typeCode;
        x = b;  // fresh compact block (b's slice may belong to x's old block)
        x.typeCode = keepCode;
    } else if (x.stride != 1 || (sameBlock && !aliased)) {
        Vector<double> t(b);  // x's slice is strided or overlaps b: solve a copy
        const int info = kernel(t.getData(), len);
        if (info == 0) x.copyValues(t);
        return info;
    } else if (!aliased && len >= 1) {
        if (b.stride == 1)
            std::memcpy(x.getData(), b.getData(), static_cast<std::size_t>(len) * sizeof(double));
        else
            x.copyValues(b);
    }
    return kernel(x.getData(), len);
}

} // namespace dense_workspace
} // namespace QoMathLA
