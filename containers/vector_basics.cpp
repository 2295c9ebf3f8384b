// Vector members specialised for double, and the container instantiations
// the library exports.
#include "containers/Matrix.h"
#include "kernels/blas_lapack.h"

namespace QoMathLA {

template <>
void Vector<double>::copyValues(const Vector<double>& other)
{
    const int n = getSize() < other.getSize() ? getSize() : other.getSize();
    if (n < 1) return;
    if (overlaps(other)) {
        // as a memmove would: the source's values as they were before
        const Vector<double> before(other);
        DCOPY(&n, before.getData(), &before.stride, getData(), &stride);
        return;
    }
    DCOPY(&n, other.getData(), &other.stride, getData(), &stride);
}

template <>
bool Vector<double>::operator==(const Vector<double>& other) const
{
    const int n = getSize() < other.getSize() ? getSize() : other.getSize();
    const double* a = getData();
    const double* b = other.getData();
    for (int i = 0; i < n; ++i)
        if (!(a[i * stride] == b[i * other.stride])) return false;
    return true;
}

template class SharedStorage<int>;
template class SharedStorage<double>;
template class SharedStorage<bool>;
template class Vector<int>;
template class Vector<double>;
template class Vector<bool>;
template class VectorSoft<int>;
template class VectorSoft<double>;
template class Matrix<double>;
template class MatrixSoft<double>;

} // namespace QoMathLA
