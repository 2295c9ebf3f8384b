// Transposition, sum and stacking of sparse matrices.
#include <algorithm>
#include <vector>

#include "containers/SparseMatrix.h"
#include "kernels/sparse_kernels.h"

namespace QoMathLA {

// Builds each result by creating a SparseMatrix with enough room and letting a kernel fill its
// value and index blocks. Transposing and stacking keep the number of stored elements, so the size
// is known beforehand. A sum can merge positions, so it gets an upper bound first and takes its
// real count from the index header afterwards.
template <class T>
SparseMatrix<T> SparseMatrix<T>::transpose() const
{
    SparseMatrix t(cols, rows, nonzeros);
    // The clamp keeps a negative dimension from turning into a huge unsigned length.
    std::vector<int> work1(std::max(rows, 0) + 1), work2(std::max(cols, 0) + 1);
    TRSM(values.data, index.data, work1.data(), t.values.data, t.index.data, work2.data());
    return t;
}

template <class T>
SparseMatrix<T> SparseMatrix<T>::operator+(const SparseMatrix& b) const
{
    if (cols != b.cols || rows != b.rows) throw xmsg(5, "SparseMatrix + SparseMatrix");
    // Exact worst case: the union of both patterns.
    const long long c = std::min(static_cast<long long>(nonzeros) + b.nonzeros,
                                 static_cast<long long>(rows) * cols);
    // Adding 6 and 5 stored elements in a 3 by 3 matrix gives c = min(11, 9) = 9.
    SparseMatrix s(rows, cols, static_cast<int>(c));
    std::vector<T> dwork(std::max(cols, 1));
    const int cap = static_cast<int>(c);
    const int sidxLen = std::max(rows, 0) + 4 + cap;
    int status = 0;
    const int dropZeros = 0;
    SMSMA(values.data, index.data, b.values.data, b.index.data, s.values.data, &cap,
          s.index.data, &sidxLen, &status, dwork.data(), &dropZeros);
    // Until here nonzeros may still count the capacity; positions present in both operands make
    // the real number smaller.
    s.nonzeros = s.index.data[3];
    return s;
}

template <class T>
SparseMatrix<T> SparseMatrix<T>::appendToBottom(const SparseMatrix& b) const
{
    if (cols != b.cols) throw xmsg(5, "SparseMatrix appendToBottom");
    // The rows of b lie below those of this matrix, so no position can coincide and the counts
    // simply add.
    SparseMatrix r(rows + b.rows, cols, nonzeros + b.nonzeros);
    SBOTTOM(values.data, index.data, b.values.data, b.index.data, r.values.data, r.index.data);
    return r;
}

template <class T>
SparseMatrix<T> SparseMatrix<T>::appendToRight(const SparseMatrix& b) const
{
    if (rows != b.rows) throw xmsg(5, "SparseMatrix appendToRight");
    SparseMatrix r(rows, cols + b.cols, nonzeros + b.nonzeros);
    SQUAD(values.data, index.data, b.values.data, b.index.data, r.values.data, r.index.data);
    return r;
}

template SparseMatrix<double> SparseMatrix<double>::transpose() const;
template SparseMatrix<double> SparseMatrix<double>::operator+(const SparseMatrix<double>&) const;
template SparseMatrix<double> SparseMatrix<double>::appendToBottom(
    const SparseMatrix<double>&) const;
template SparseMatrix<double> SparseMatrix<double>::appendToRight(
    const SparseMatrix<double>&) const;

} // namespace QoMathLA
