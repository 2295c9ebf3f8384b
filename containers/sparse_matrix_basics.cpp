// SparseMatrix construction, copies, conversions and queries.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "containers/SparseMatrix.h"
#include "kernels/sparse_kernels.h"

namespace QoMathLA {

namespace {

// Pseudo-random draws 0 .. 32767 for the random fill: a 32-bit linear
// congruential generator, identical on every platform.
class FillGenerator {
public:
    explicit FillGenerator(unsigned seed) : state(seed) {}
    int next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on; a signed state
        // would overflow. From seed 100 the state becomes 23932311, and shifted right by 16 bits
        // that gives a first draw of 365.
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fffu);
    }

private:
    unsigned state;
};

// Largest capacity whose index block (rows + 4 + capacity) is addressable.
long long capacityLimit(int rows) { return static_cast<long long>(INT_MAX) - std::max(rows, 0) - 4; }

} // namespace

template <class T>
SparseMatrix<T>::SparseMatrix(int rows_, int cols_, int capacity, double density, unsigned seed)
    : rows(rows_), cols(cols_), nonzeros(capacity)
{
    // A capacity below 1 with no density is as good as none (a negative one
    // would leave no room for the header).
    if (capacity <= 0 && density == 0.0) throw -1;
    // Tested before any allocation, because the int sum rows + 4 + capacity below would otherwise
    // overflow.
    if (density == 0.0 && capacity > capacityLimit(rows)) throw std::bad_alloc();
    if (density != 0.0) {
        // Worked out in double so that a large rows * cols cannot overflow before the limit test.
        // A 3 x 3 matrix at density 0.5 wants 4.5 and gets capacity 4. A NaN density yields 1.0
        // here, since std::max keeps its first argument when the comparison is false; the fill
        // then stores nothing.
        const double want = std::max(1.0, static_cast<double>(rows) * density * cols);
        if (want > static_cast<double>(capacityLimit(rows))) throw std::bad_alloc();
        capacity = static_cast<int>(want);
        nonzeros = capacity;
    }
    values.allocate(capacity);
    index.allocate(std::max(rows, 0) + 4 + capacity);
    int* idx = index.data;
    idx[0] = rows;
    idx[1] = cols;
    idx[2] = 0;
    idx[3] = capacity;

    FillGenerator draw(seed);
    if (density == 0.0) return;
    int* cnt = idx + 4;
    int* col = idx + 4 + std::max(rows, 0);
    int k = 0;
    for (int i = 0; i < rows; ++i) {
        // Runs for every row, even after the capacity is used up, so later rows get a count of 0
        // instead of an unset one.
        cnt[i] = 0;
        for (int j = 0; j < cols && k < capacity; ++j) {
            const int r = draw.next();
            // A skipped column consumes one draw and a stored one two, so reordering these calls
            // would change the matrix a given seed produces.
            if (density * 0.995 > r / 32767.0) {
                values.data[k] = draw.next() * 10.0 / 32767.0;
                col[k] = j + 1;
                ++cnt[i];
                ++k;
            }
        }
    }
    // The fill may stop short of the capacity. Columns start at 4 + rows whatever the capacity, so
    // lowering the count moves nothing.
    nonzeros = k;
    idx[3] = k;
}

template <class T>
SparseMatrix<T>::SparseMatrix(const SparseMatrix& other, bool deep)
    : rows(other.rows), cols(other.cols), nonzeros(other.nonzeros)
{
    if (!deep) {
        values.share(other.values);
        index.share(other.index);
        return;
    }
    const int nv = std::min(nonzeros, other.values.size);
    if (nv > 0) {
        values.allocate(nonzeros);
        std::memcpy(static_cast<void*>(values.data), other.values.data, sizeof(T) * nv);
    }
    // The index block is copied even with no stored elements, as the header and row counts still
    // matter: 3 rows and 5 elements take 12 integers.
    const int ni = std::min(std::max(rows, 0) + 4 + std::max(nonzeros, 0), other.index.size);
    if (ni > 0) {
        index.allocate(ni);
        std::memcpy(index.data, other.index.data, sizeof(int) * ni);
    }
}

template <class T>
SparseMatrix<T>& SparseMatrix<T>::operator=(const SparseMatrix& other)
{
    if (this == &other) return *this;
    // Copied before anything is released, so a failed allocation leaves this matrix as it was.
    SparseMatrix copy(other, true);
    values.release();
    index.release();
    values.takeFrom(copy.values);
    index.takeFrom(copy.index);
    rows = other.rows;
    cols = other.cols;
    nonzeros = other.nonzeros;
    return *this;
}

template <class T>
SparseMatrix<T>::SparseMatrix(const Matrix<T>& m) : rows(m.getRows()), cols(m.getColumns())
{
    // Counted first because both block sizes depend on it; the kernel call receives the same
    // count.
    int n = 0;
    if (!m.transposed) {
        const T* a = m.getFortranData(false);
        for (int j = 0; j < cols; ++j)
            for (int i = 0; i < rows; ++i) n += a[static_cast<long>(j) * m.rows + i] != 0.0;
    } else {
        for (int j = 0; j < cols; ++j)
            for (int i = 0; i < rows; ++i) n += m(i, j) != 0.0;
    }
    nonzeros = n;
    values.allocate(n);
    index.allocate(std::max(rows, 0) + 4 + n);
    if (m.transposed) throw xmsg(9, "Matrix: get data for Fortran call");
    CNDMSM(values.data, index.data, &n, m.getFortranData(false), &m.rows, &rows, &cols);
}

template <class T>
SparseMatrix<T>::SparseMatrix(const SparseMatrix& other, const Vector<bool>& rowMask,
                              const Vector<bool>& colMask)
{
    if (rowMask.getSize() < other.rows || colMask.getSize() < other.cols)
        throw xmsg(5, "SparseMatrix extraction");
    // The deep copy provides output blocks of sufficient size, since an extraction never stores
    // more than its source, and keeps the kernel's output apart from other's blocks.
    SparseMatrix copy(other, true);
    rows = copy.rows;
    cols = copy.cols;
    nonzeros = copy.nonzeros;
    values.takeFrom(copy.values);
    index.takeFrom(copy.index);
    if (!index.data) return;
    // The kernel reads the masks as contiguous arrays.
    const Vector<bool> rm(rowMask, rowMask.stride != 1);
    // The second argument is the deep flag: a strided mask is compacted, one of stride 1 is shared
    // without copying.
    const Vector<bool> cm(colMask, colMask.stride != 1);
    std::vector<int> work(std::max(other.cols, 0) + 1);
    SMEXTR(values.data, index.data, other.values.data, other.index.data, rm.getData(),
           cm.getData(), work.data());
    // The dimensions still describe the source until they are reread from the header of the
    // extracted matrix.
    rows = index.data[0];
    cols = index.data[1];
    nonzeros = index.data[3];
}

template <class T>
SparseMatrix<T> SparseMatrix<T>::sparseDiagonal(const Vector<T>& d)
{
    const int n = d.getSize();
    int k = 0;
    // A count of 0 makes the constructor below throw.
    for (int i = 0; i < n; ++i) k += d[i] != 0.0;
    SparseMatrix r(n, n, k);
    int* idx = r.index.data;
    idx[3] = k;
    int p = 0;
    for (int i = 0; i < n; ++i) {
        // For d = (2, 0, 5) the row counts are 1, 0, 1, the values 2, 5 and the columns 1, 3,
        // written at idx[7] and idx[8].
        const bool stored = d[i] != 0.0;
        idx[4 + i] = stored ? 1 : 0;
        if (stored) {
            r.values.data[p] = d[i];
            idx[4 + n + p] = i + 1;
            ++p;
        }
    }
    return r;
}

template <class T>
VectorSoft<T> SparseMatrix<T>::getValues() const
{
    // Sized by nonzeros, so spare capacity at the end of the block is left out.
    Vector<T> v(nonzeros, values.data);
    return VectorSoft<T>(v);
}

template <class T>
VectorSoft<T> SparseMatrix<T>::getDiagonal() const
{
    Vector<T> d(rows);
    if (rows > 0 && index.data) DIAGONAL(d.getData(), values.data, index.data);
    return VectorSoft<T>(d);
}

template <class T>
void SparseMatrix<T>::copyToDense(T* out) const
{
    if (index.data) CNSMDM(values.data, index.data, out, &rows);
}

// The member templates are defined in this source file, so another element type needs its own
// instantiation here to link.
template class SparseMatrix<double>;

// Sparse to dense.
template <>
Matrix<double>::Matrix(const SparseMatrix<double>& s) : rows(s.rows), cols(s.cols)
{
    // Multiplied in 64 bits: 50000 x 50000 is 2500000000, beyond INT_MAX, and must reach the test
    // unwrapped.
    const long long n = static_cast<long long>(rows) * cols;
    if (n > INT_MAX) throw std::bad_alloc();
    if (rows > 0 && cols > 0) storage.allocate(static_cast<int>(n));
    setWholeView();
    if (storage.data && s.index.data) CNSMDM(s.values.data, s.index.data, storage.data, &rows);
}

} // namespace QoMathLA
