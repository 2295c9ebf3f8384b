// Sparse matrix times dense vector, and times sparse matrix.
#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "containers/SparseMatrix.h"
#include "kernels/sparse_kernels.h"

namespace QoMathLA {

// Multiplies by handing the value and index blocks to the kernels SMDVX and SMSMX. The vector
// product has a known size, while the matrix product is tried with a guessed capacity and repeated
// with a larger one as long as the kernel reports flag 1. The element count is then read from the
// index header.
template <class T>
VectorSoft<T> SparseMatrix<T>::operator*(const Vector<T>& x) const
{
    if (cols != x.getSize()) throw xmsg(5, "SparseMatrix * Vector");
    Vector<T> y(rows);
    if (rows > 0 && index.data) SMDVX(values.data, index.data, x.getData(), &x.stride, y.getData());
    return VectorSoft<T>(y);
}

template <class T>
SparseMatrix<T> SparseMatrix<T>::operator*(const SparseMatrix& b) const
{
    if (cols != b.rows) throw xmsg(5, "SparseMatrix * SparseMatrix");
    const long long full = static_cast<long long>(rows) * b.cols;
    // The index length rows + 4 + cap is passed as an int, which bounds the capacity.
    const long long limit = static_cast<long long>(INT_MAX) - std::max(rows, 0) - 4;
    // Start from 20 times the operands' elements; double only on overflow.
    long long c = std::min(20LL * (static_cast<long long>(nonzeros) + b.nonzeros), limit);
    SparseMatrix p(rows, b.cols, static_cast<int>(c));
    std::vector<T> dwork(std::max(b.cols, 1));
    std::vector<int> iwork(std::max(b.cols, 1));
    std::vector<int> bRowStart(std::max(b.rows, 0) + 1);
    std::vector<int> pRowWork(std::max(rows, 0) + 1);
    for (;;) {
        int flag = 0;
        const int cap = static_cast<int>(c);
        const int pidxLen = std::max(rows, 0) + 4 + cap;
        SMSMX(values.data, index.data, b.values.data, b.index.data, bRowStart.data(),
              p.values.data, &cap, p.index.data, &pidxLen, pRowWork.data(), dwork.data(),
              iwork.data(), &flag);
        if (flag != 1) break;
        // A dense result has full elements, so more room is pointless. With c = 400 and full = 600
        // the next try uses 600, not 800.
        const long long grown = std::min(std::min(2 * c, full), limit);
        if (grown <= c) throw std::bad_alloc();  // not addressable with 32-bit indices
        c = grown;
        // The partial result is given up, since the kernel starts again on the new blocks.
        p.values.release();
        p.index.release();
        SparseMatrix bigger(rows, b.cols, static_cast<int>(c));
        p.values.takeFrom(bigger.values);
        p.index.takeFrom(bigger.index);
    }
    p.nonzeros = p.index.data[3];
    return p;
}

template VectorSoft<double> SparseMatrix<double>::operator*(const Vector<double>&) const;
template SparseMatrix<double> SparseMatrix<double>::operator*(const SparseMatrix<double>&) const;

} // namespace QoMathLA
