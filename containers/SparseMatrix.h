#pragma once
#include "Vector.h"

namespace QoMathLA {

// Failures, summed up (each member says its own): sizes that disagree throw
// xmsg 5 with the operation's text ("SparseMatrix * Vector",
// "SparseMatrix + SparseMatrix", ...); a transposed dense source throws
// xmsg 9; a capacity of 0 and an all-zero diagonal throw the integer -1; a
// matrix beyond 32-bit indices throws std::bad_alloc.
//
// A sparse matrix stored row by row in two shared blocks:
//   values  the stored elements, rows in increasing order;
//   index   index[0] rows, [1] cols, [2] 0, [3] stored elements,
//           [4 .. 4+rows-1] how many elements each row stores (counts, not
//           offsets), then the 1-based column of each stored element.
// values[k] and index[4 + rows + k] describe the same element. Every
// producer of the library keeps the columns of a row increasing.
//
// A block may be longer than `nonzeros` needs (it holds `capacity` values
// and rows + 4 + capacity integers); deep copies are tight. The structural
// work is done by the sparse kernels of the kernel library; this class sizes
// and allocates around them. Dimension mismatches throw xmsg 5 before any
// allocation; a result whose capacity comes out as 0 throws the integer -1
// (see the capacity constructor).
template <class T>
class QOMATH_API SparseMatrix {
public:
    int rows = 0;
    int cols = 0;
    int nonzeros = 0;
    SharedStorage<T> values;
    SharedStorage<int> index;

    SparseMatrix() = default;

    // With density 0.0: allocates `capacity` values and rows + 4 + capacity
    // integers, writes the header (rows, cols, 0, capacity) and leaves the
    // rest to be filled; a capacity below 1 then throws the integer -1.
    // Otherwise (a NaN counts as a density) the capacity becomes
    // max(1, rows * density * cols), truncated, and the matrix is filled at
    // random, row by row: column j of row i is stored when
    // density * 0.995 > r / 32767 for a fresh draw r, with the value
    // (next draw) * 10 / 32767, until the capacity is used up. The draws are
    // integers 0 .. 32767 from a 32-bit linear congruential generator
    // (x <- 214013 x + 2531011, bits 16 .. 30) restarted at `seed` on every
    // call, so a seed gives the same matrix on every platform.
    SparseMatrix(int rows_, int cols_, int capacity, double density = 0.0, unsigned seed = 100);

    // deep: fresh, tight blocks (nonzeros values, rows + 4 + nonzeros
    // integers); otherwise shares both blocks.
    SparseMatrix(const SparseMatrix& other, bool deep = true);
    SparseMatrix& operator=(const SparseMatrix& other);

    // Dense to sparse: every element of m's logical matrix that compares
    // unequal to 0.0 (NaN is stored, -0.0 is not). A transposed m throws
    // xmsg 9 "Matrix: get data for Fortran call".
    explicit SparseMatrix(const Matrix<T>& m);

    // The rows i with rowMask[i] true and the columns j with colMask[j]
    // true, in their order, renumbered from 0. A mask shorter than the
    // dimension it selects throws xmsg 5 "SparseMatrix extraction".
    SparseMatrix(const SparseMatrix& other, const Vector<bool>& rowMask,
                 const Vector<bool>& colMask);

    ~SparseMatrix()
    {
        index.release();
        values.release();
    }

    // The n x n diagonal matrix of d, storing only d's nonzero elements; an
    // all-zero d throws the integer -1.
    static SparseMatrix sparseDiagonal(const Vector<T>& d);

    // Builds a rows x cols matrix from `count` triplets (row ri[k], column
    // ci[k], value v[k]), 0-based. Duplicates are summed, each row's columns
    // come out increasing, stored zeros are kept; blocks are tight and a
    // matrix with no triplets is valid (nonzeros 0). An index outside the
    // matrix throws xmsg 5 "SparseMatrix fromTriplets".
    static SparseMatrix fromTriplets(int rows, int cols, int count, const int* ri,
                                     const int* ci, const T* v);

    // Builds a matrix from 0-based compressed rows: row i holds the
    // elements rowStart[i] .. rowStart[i+1]-1 of colIndex and v (columns in
    // any order, duplicates summed), as fromTriplets.
    static SparseMatrix fromCompressedRows(int rows, int cols, const int* rowStart,
                                           const int* colIndex, const T* v);

    // Stored elements in all (row -1) or in row `row`.
    int getNonzeros(int row = -1) const
    {
        return row == -1 ? nonzeros : index.data[4 + row];
    }
    T* getValueData() const { return values.data; }
    int* getIndexData() const { return index.data; }

    // A copy of the nonzeros stored values, in storage order.
    VectorSoft<T> getValues() const;
    // Element (i, i) of each row, 0.0 where none is stored.
    VectorSoft<T> getDiagonal() const;
    // Writes the matrix column-major (leading dimension rows) into the
    // caller's array of rows * cols elements, zeros included.
    void copyToDense(T* out) const;

    // In place: every sharer of the blocks sees the change.
    SparseMatrix& operator*=(const T& s);
    void scaleRow(int i, const T& s);
    // Overwrites the stored diagonal element of each of the last k = q's
    // length rows with q (row rows - k + i gets q[i]); a row whose diagonal
    // is not stored is left as it is; the pattern never changes. A q longer
    // than the matrix has rows throws xmsg 5
    // "SparseMatrix updateBottomRightDiagonal".
    SparseMatrix& updateBottomRightDiagonal(const Vector<T>& q);

    // A deep copy with every stored value multiplied by -1 (a stored 0.0
    // becomes -0.0).
    SparseMatrix operator-() const;

    SparseMatrix transpose() const;
    VectorSoft<T> operator*(const Vector<T>& x) const;
    SparseMatrix operator*(const SparseMatrix& b) const;
    SparseMatrix operator+(const SparseMatrix& b) const;
    // [this; b] and [this b].
    SparseMatrix appendToBottom(const SparseMatrix& b) const;
    SparseMatrix appendToRight(const SparseMatrix& b) const;
};

// The same as SparseMatrix<T>::sparseDiagonal.
inline SparseMatrix<double> sparseDiagonal(const Vector<double>& d)
{
    return SparseMatrix<double>::sparseDiagonal(d);
}

extern template class SparseMatrix<double>;

} // namespace QoMathLA
