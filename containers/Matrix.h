#pragma once
#include <climits>
#include <cstring>
#include <iosfwd>
#include <vector>
#include <new>
#include <type_traits>

#include "Vector.h"

namespace QoMathLA {

template <class T> class MatrixSoft;
template <class T> class SparseMatrix;

// Failures: making a block throws std::bad_alloc (also for more elements
// than a 32-bit count holds); a sub-matrix view with a Range stride unlike
// the view's throws the integer -1; getFortranData on a transposed matrix
// throws xmsg 9 "Matrix: get data for Fortran call"; appendToBottom,
// scaleRowsBy and scaleColumnsBy throw xmsg 5 ("Matrix appendToBottom",
// "Matrix scaleRowsBy", "Matrix scaleColumnsBy") for sizes that disagree,
// before anything changes; SVD and computeSVD throw xmsg 9 for a transposed
// matrix and xmsg 11 "Matrix SVD" for an entry that is not finite or a
// decomposition that fails. Element access checks no bounds.
//
// Column-major block (leading dimension `rows`) with a rectangular view that
// may present its transpose. Stored element (r, c) is data[c*rows + r];
// logical element (i, j) is stored (rowFirst + i, colFirst + j), or
// (rowFirst + j, colFirst + i) when transposed. Whole-matrix walks go in
// logical column-major order.
template <class T>
class QOMATH_API Matrix {
public:
    int rows = 0;
    int cols = 0;
    bool transposed = false;
    int rowFirst = 0, rowLast = -1, rowStride = 1;
    int colFirst = 0, colLast = -1, colStride = 1;
    SharedStorage<T> storage;
    int typeCode = MatrixTypeCode<T>::value;

    Matrix() = default;

    // rows x cols, read column-major from source when given; with borrow and
    // a source, a view of the caller's array.
    explicit Matrix(int rows_, int cols_, const T* source = nullptr, bool borrow = false)
        : rows(rows_), cols(cols_)
    {
        if (rows_ > 0 && cols_ > 0) storage.allocate(blockSize(rows_, cols_), source, borrow);
        setWholeView();
    }

    // deep: a compact, untransposed copy of other's logical matrix;
    // otherwise a sharer of its block with all of its fields.
    Matrix(const Matrix& other, bool deep = true) : typeCode(other.typeCode)
    {
        if (deep) {
            storage.compactCopy(other);
            rows = other.getRows();
            cols = other.getColumns();
            setWholeView();
        } else {
            storage.share(other.storage);
            copyViewFields(other);
        }
    }

    // A fresh n x 1 (or 1 x n when asRow) matrix holding v's elements.
    Matrix(const Vector<T>& v, bool asRow) : typeCode(v.typeCode)
    {
        const int n = v.getSize();
        rows = asRow ? 1 : n;
        cols = asRow ? n : 1;
        storage.compactCopy(v);
        setWholeView();
    }

    // Sparse to dense: a fresh rows x cols matrix, zeros included.
    explicit Matrix(const SparseMatrix<T>& s);

    ~Matrix() { storage.release(); }

    // Deep copy; this matrix's typeCode is kept.
    Matrix& operator=(const Matrix& other)
    {
        const int lr = other.getRows();
        const int lc = other.getColumns();
        const long long whole = static_cast<long long>(other.rows) * other.cols;
        if (whole >= 1 && !other.transposed && lr == other.rows && lc == other.cols &&
            other.rowFirst == 0 && other.colFirst == 0 && typeCode < 3 &&
            std::is_trivially_copyable<T>::value && &other != this) {
            const int n = other.rows * other.cols;
            storage.release();
            storage.allocate(n);
            std::memcpy(static_cast<void*>(storage.data), other.storage.data,
                        static_cast<std::size_t>(n) * sizeof(T));
        } else {
            storage.compactCopy(other);
        }
        rows = lr;
        cols = lc;
        setWholeView();
        return *this;
    }

    // Shares other's block and view; typeCode is kept.
    Matrix& operator=(const MatrixSoft<T>& other);

    // Fills a non-empty matrix in place; an empty one becomes 1 x 1.
    Matrix& operator=(const T& value)
    {
        if (getRows() * getColumns() >= 1) {
            fill(value);
        } else {
            storage.release();
            storage.allocate(1);
            storage.data[0] = value;
            rows = cols = 1;
            setWholeView();
        }
        return *this;
    }

    void fill(const T& value)
    {
        const int nr = storedRowCount(), nc = storedColCount();
        for (int c = 0; c < nc; ++c) {
            T* col = storage.data + (colFirst + c) * rows + rowFirst;
            for (int r = 0; r < nr; ++r) col[r] = value;
        }
    }

    // Copies other into this view element by element in logical order,
    // until either is exhausted. Overlapping views of one block behave as a
    // memmove would: other's values are read as they were before the copy.
    void copyValues(const Matrix& other)
    {
        const int lr = getRows(), lc = getColumns();
        const int olr = other.getRows(), olc = other.getColumns();
        const long long n = static_cast<long long>(lr) * lc;
        const long long on = static_cast<long long>(olr) * olc;
        const long long count = n < on ? n : on;
        // Views of one block share an element when both their stored row
        // ranges and their stored column ranges meet.
        const bool overlap =
            storage.data && storage.data == other.storage.data &&
            rowFirst < other.rowFirst + other.storedRowCount() && other.rowFirst < rowFirst + storedRowCount() &&
            colFirst < other.colFirst + other.storedColCount() && other.colFirst < colFirst + storedColCount();
        if (count > 0 && overlap) {
            std::vector<T> before(static_cast<size_t>(count));
            int oi = 0, oj = 0;
            for (long long k = 0; k < count; ++k) {
                before[static_cast<size_t>(k)] = other(oi, oj);
                if (++oi == olr) { oi = 0; ++oj; }
            }
            int i = 0, j = 0;
            for (long long k = 0; k < count; ++k) {
                (*this)(i, j) = before[static_cast<size_t>(k)];
                if (++i == lr) { i = 0; ++j; }
            }
            return;
        }
        int i = 0, j = 0, oi = 0, oj = 0;
        for (long long k = 0; k < count; ++k) {
            (*this)(i, j) = other(oi, oj);
            if (++i == lr) { i = 0; ++j; }
            if (++oi == olr) { oi = 0; ++oj; }
        }
    }

    // A fresh n x n identity (n = -1: the logical row count).
    void setIdentity(int n = -1)
    {
        if (n == -1) n = getRows();
        const int count = n > 0 ? blockSize(n, n) : 0;  // may throw: the matrix stays as it was
        storage.release();
        if (n > 0) storage.allocate(count);
        rows = cols = n;
        setWholeView();
        fill(T(0));
        for (int i = 0; i < n; ++i) storage.data[i * n + i] = T(1);
    }

    int getRows() const { return transposed ? storedColCount() : storedRowCount(); }
    int getColumns() const { return transposed ? storedRowCount() : storedColCount(); }

    // A view of the transpose (sharing the block).
    Matrix getTranspose() const
    {
        return Matrix(*this, ShareTag(), !transposed, MatrixTypeCode<T>::value);
    }

    T& operator()(int i, int j)
    {
        return transposed ? storage.data[(colFirst + i) * rows + rowFirst + j]
                          : storage.data[(colFirst + j) * rows + rowFirst + i];
    }
    const T& operator()(int i, int j) const
    {
        return transposed ? storage.data[(colFirst + i) * rows + rowFirst + j]
                          : storage.data[(colFirst + j) * rows + rowFirst + i];
    }

    Vector<T> row(int i) const { return Vector<T>(*this, i); }
    Vector<T> getVector(int k, bool column, int offset = 0, int length = 0) const
    {
        return Vector<T>(*this, k, column, offset, length);
    }

    // Sub-matrix view; throws the integer -1 on a stride mismatch.
    Matrix operator()(const Range& rowRange, const Range& colRange) const
    {
        Matrix view(*this, ShareTag(), transposed, typeCode);
        if (!transposed) {
            applyRange(view.rowFirst, view.rowLast, view.rowStride, rowRange);
            applyRange(view.colFirst, view.colLast, view.colStride, colRange);
        } else {
            applyRange(view.colFirst, view.colLast, view.colStride, rowRange);
            applyRange(view.rowFirst, view.rowLast, view.rowStride, colRange);
        }
        return view;
    }

    // First element of the rectangle, for a kernel with leading dimension
    // `rows`; throws xmsg 9 for a transposed matrix when check is set.
    T* getFortranData(bool check = true) const
    {
        if (check && transposed) throw xmsg(9, "Matrix: get data for Fortran call");
        return storage.data ? storage.data + colFirst * rows + rowFirst : nullptr;
    }

    int getLeadingDimension(bool forTransposed = false) const
    {
        return (forTransposed && transposed) ? cols : rows;
    }

    // Dense arithmetic and decompositions (double).
    MatrixSoft<T> appendToBottom(const Matrix& b) const;
    Matrix scaleRowsBy(const Vector<T>& v) const;
    Matrix scaleColumnsBy(const Vector<T>& v) const;
    Matrix& SVD(Vector<T>& s, Matrix& V, int maxIterations, bool wantVectors);
    Matrix computeSVD(Vector<T>& s, Matrix& V, int maxIterations, bool wantVectors) const;
    void print(std::ostream& os, int width) const;

    int storedRowCount() const { return sliceLength(rowFirst, rowLast, rowStride); }
    int storedColCount() const { return sliceLength(colFirst, colLast, colStride); }

    // Used by SharedStorage::compactCopy.
    int elementCount() const { return getRows() * getColumns(); }
    void copyElementsTo(T* out) const
    {
        const int lr = getRows(), lc = getColumns();
        for (int j = 0; j < lc; ++j)
            for (int i = 0; i < lr; ++i) *out++ = (*this)(i, j);
    }

protected:
    // rows * cols of a positive shape; a block of more elements than a
    // 32-bit count holds cannot be made, so that is an allocation failure.
    static int blockSize(int r, int c)
    {
        const long long n = static_cast<long long>(r) * c;
        if (n > INT_MAX) throw std::bad_alloc();
        return static_cast<int>(n);
    }

    struct ShareTag {};
    Matrix(const Matrix& src, ShareTag, bool transposed_, int typeCode_) : typeCode(typeCode_)
    {
        storage.share(src.storage);
        copyViewFields(src);
        transposed = transposed_;
    }

    void setWholeView()
    {
        transposed = false;
        // A size below 1 is an empty extent (written so that INT_MIN cannot overflow).
        rowFirst = 0; rowLast = rows > 0 ? rows - 1 : -1; rowStride = 1;
        colFirst = 0; colLast = cols > 0 ? cols - 1 : -1; colStride = 1;
    }

    void copyViewFields(const Matrix& o)
    {
        rows = o.rows; cols = o.cols; transposed = o.transposed;
        rowFirst = o.rowFirst; rowLast = o.rowLast; rowStride = o.rowStride;
        colFirst = o.colFirst; colLast = o.colLast; colStride = o.colStride;
    }

    static void applyRange(int& f, int& l, int s, const Range& r)
    {
        if (s != r.stride) throw -1;
        if (r.first < 0) return;
        f += r.first;
        l = f + (r.last - r.first);
    }
};

// The handle in which functions return matrices: copies and assignments of
// a MatrixSoft share its block.
template <class T>
class QOMATH_API MatrixSoft : public Matrix<T> {
public:
    MatrixSoft() = default;
    MatrixSoft(const Matrix<T>& other) : Matrix<T>(other, false) {}
    MatrixSoft(const MatrixSoft& other) : Matrix<T>(other, false) {}
    MatrixSoft& operator=(const MatrixSoft& other)
    {
        Matrix<T>::operator=(other);
        this->typeCode = other.typeCode;
        return *this;
    }
};

template <class T>
Matrix<T>& Matrix<T>::operator=(const MatrixSoft<T>& other)
{
    storage.share(other.storage);
    copyViewFields(other);
    return *this;
}

template <class T>
Vector<T>::Vector(const Matrix<T>& m, int i) : typeCode(m.typeCode)
{
    storage.share(m.storage);
    if (!m.transposed) {
        first = m.rows * m.colFirst + m.rowFirst + i;
        last = m.rows * m.colLast + m.rowFirst + i;
        stride = m.rows != 0 ? m.rows : 1;
    } else {
        first = (m.colFirst + i) * m.rows + m.rowFirst;
        last = first + m.storedRowCount() - 1;
        stride = 1;
    }
}

template <class T>
Vector<T>::Vector(const Matrix<T>& m, int k, bool column, int offset, int length)
    : typeCode(m.typeCode)
{
    storage.share(m.storage);
    if (column != m.transposed) {
        // down a stored column
        const int nr = m.storedRowCount();
        first = (m.colFirst + k) * m.rows + m.rowFirst + offset;
        const int count = length >= 1 ? (length < nr - offset ? length : nr - offset)
                                      : nr - offset;
        last = first + count - 1;
        stride = 1;
    } else {
        // along a stored row
        first = (m.colFirst + offset) * m.rows + m.rowFirst + k;
        stride = m.rows != 0 ? m.rows : 1;
        int c = m.colLast;
        if (length >= 1 && m.colFirst + offset + length - 1 < c) c = m.colFirst + offset + length - 1;
        last = c * m.rows + m.rowFirst + k;
    }
}

template <> Matrix<double>::Matrix(const SparseMatrix<double>& s);
template <> MatrixSoft<double> Matrix<double>::appendToBottom(const Matrix<double>& b) const;
template <> Matrix<double> Matrix<double>::scaleRowsBy(const Vector<double>& v) const;
template <> Matrix<double> Matrix<double>::scaleColumnsBy(const Vector<double>& v) const;
template <> Matrix<double>& Matrix<double>::SVD(Vector<double>& s, Matrix<double>& V,
                                               int maxIterations, bool wantVectors);
template <> Matrix<double> Matrix<double>::computeSVD(Vector<double>& s, Matrix<double>& V,
                                                     int maxIterations, bool wantVectors) const;
template <> void Matrix<double>::print(std::ostream& os, int width) const;

} // namespace QoMathLA

namespace QoMathLA {
extern template class SharedStorage<int>;
extern template class SharedStorage<double>;
extern template class SharedStorage<bool>;
extern template class Vector<int>;
extern template class Vector<double>;
extern template class Vector<bool>;
extern template class VectorSoft<int>;
extern template class VectorSoft<double>;
extern template class Matrix<double>;
extern template class MatrixSoft<double>;
} // namespace QoMathLA
