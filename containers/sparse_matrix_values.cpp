// In-place value changes of a SparseMatrix, and its negation.
#include "containers/SparseMatrix.h"
#include "kernels/sparse_kernels.h"

namespace QoMathLA {

// Changes stored values in the value block, either in plain loops over nonzeros elements or
// through the kernels SCALERC and SBRIGHT, which also get the index block to find their elements.
// Negation runs its loop on a second matrix and returns that.
template <class T>
SparseMatrix<T>& SparseMatrix<T>::operator*=(const T& s)
{
    T* v = values.data;
    for (int k = 0; k < nonzeros; ++k) v[k] *= s;
    return *this;
}

template <class T>
void SparseMatrix<T>::scaleRow(int i, const T& s)
{
    if (!index.data) return;
    // The kernel counts rows from 1, so row 0 is passed as 1.
    const int which = i + 1, mode = 1;
    SCALERC(values.data, index.data, &s, &which, &mode);
}

template <class T>
SparseMatrix<T>& SparseMatrix<T>::updateBottomRightDiagonal(const Vector<T>& q)
{
    const int k = q.getSize();
    if (k > rows) throw xmsg(5, "SparseMatrix updateBottomRightDiagonal");
    // An empty q, or a matrix without an index block, never reaches the kernel and changes
    // nothing.
    if (k < 1 || !index.data) return *this;
    const Vector<T> qc(q, q.stride != 1);  // the kernel reads q contiguously
    SBRIGHT(values.data, index.data, qc.getData(), &k);
    return *this;
}

template <class T>
SparseMatrix<T> SparseMatrix<T>::operator-() const
{
    SparseMatrix r(*this, true);
    T* v = r.values.data;
    for (int k = 0; k < r.nonzeros; ++k) v[k] *= -1.0;
    return r;
}

template SparseMatrix<double>& SparseMatrix<double>::operator*=(const double&);
template void SparseMatrix<double>::scaleRow(int, const double&);
template SparseMatrix<double>& SparseMatrix<double>::updateBottomRightDiagonal(
    const Vector<double>&);
template SparseMatrix<double> SparseMatrix<double>::operator-() const;

} // namespace QoMathLA
