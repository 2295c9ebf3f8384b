#pragma once
#include <algorithm>
#include <cstring>
#include <iosfwd>
#include <vector>
#include <type_traits>

#include "Export.h"
#include "Range.h"
#include "SharedStorage.h"
#include "TypeCode.h"
#include "xmsg.h"

namespace QoMathLA {

template <class T> class Matrix;
template <class T> class VectorSoft;

// Failures: making a block (the sized and copying constructors, deep copies,
// assignment) throws std::bad_alloc; a sub-vector view whose Range stride
// differs from the vector's throws the integer -1. Element access checks no
// bounds. The arithmetic of VectorArithmetic.h throws xmsg 5 and 10.
//
// A slice of a shared storage block: element i is data[first + i*stride].
// Copies are deep by default; views, shallow copies and VectorSoft results
// share the block, so writes through any of them reach all.
template <class T>
class QOMATH_API Vector {
public:
    SharedStorage<T> storage;
    int first = 0;
    int last = -1;
    int stride = 1;
    int typeCode = VectorTypeCode<T>::value;

    Vector() = default;

    // n elements; with borrow and a source, a view of the caller's array
    // (never freed); otherwise a fresh block, copied from source if given.
    explicit Vector(int n, const T* source = nullptr, bool borrow = false)
    {
        storage.allocate(n, source, borrow);
        last = storage.size - 1;
    }

    // deep: a compact copy of other's slice; otherwise a sharer of its block
    // with its slice.
    Vector(const Vector& other, bool deep = true) : typeCode(other.typeCode)
    {
        if (deep) {
            storage.compactCopy(other);
            last = storage.size - 1;
        } else {
            storage.share(other.storage);
            first = other.first;
            last = other.last;
            stride = other.stride;
        }
    }

    // Logical row i of m (a view).
    Vector(const Matrix<T>& m, int i);
    // Logical column k (column true) or row k of m from its element `offset`,
    // `length` elements or (length < 1) all that remain (a view).
    Vector(const Matrix<T>& m, int k, bool column, int offset = 0, int length = 0);

    ~Vector() { storage.release(); }

    // Deep copy into a fresh block; this vector's typeCode is kept.
    Vector& operator=(const Vector& other)
    {
        const int n = other.getSize();
        if (n >= 1 && n == other.storage.size && other.first == 0 && other.stride == 1 &&
            typeCode < 3 && std::is_trivially_copyable<T>::value && &other != this) {
            storage.release();
            storage.allocate(n);
            std::memcpy(static_cast<void*>(storage.data), other.storage.data,
                        static_cast<std::size_t>(n) * sizeof(T));
        } else {
            storage.compactCopy(other);
        }
        first = 0;
        last = storage.size - 1;
        stride = 1;
        return *this;
    }

    // Shares other's block and slice; typeCode is kept.
    Vector& operator=(const VectorSoft<T>& other);

    // Sets every element of a non-empty slice in place; an empty vector
    // becomes a fresh one-element vector.
    Vector& operator=(const T& value)
    {
        if (getSize() >= 1) {
            fill(value);
        } else {
            storage.release();
            storage.allocate(1);
            storage.data[0] = value;
            first = 0;
            last = 0;
            stride = 1;
        }
        return *this;
    }

    void fill(const T& value)
    {
        const int n = getSize();
        T* p = getData();
        for (int i = 0; i < n; ++i) p[i * stride] = value;
    }

    // Writes the first min(length, other's length) elements of other into
    // this slice, in place. Slices of one block that overlap behave as a
    // memmove would: the result is other's values as they were before.
    void copyValues(const Vector& other)
    {
        const int n = getSize() < other.getSize() ? getSize() : other.getSize();
        if (n < 1) return;
        if (overlaps(other)) {
            std::vector<T> before(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) before[static_cast<size_t>(i)] = other[i];
            for (int i = 0; i < n; ++i) (*this)[i] = before[static_cast<size_t>(i)];
            return;
        }
        const T* src = other.getData();
        T* dst = getData();
        for (int i = 0; i < n; ++i) dst[i * stride] = src[i * other.stride];
    }

    // True when other is a different slice of this block with an element in
    // common (the same slice is not counted: element-wise work in place on
    // it needs no copy). Slices of equal stride whose starts differ by no
    // multiple of it are apart; other crossing slices count as overlapping.
    bool overlaps(const Vector& other) const
    {
        if (!storage.data || storage.data != other.storage.data) return false;
        if (first == other.first && stride == other.stride) return false;
        const int n = getSize(), on = other.getSize();
        if (n < 1 || on < 1) return false;
        const long long a0 = first, a1 = first + static_cast<long long>(n - 1) * stride;
        const long long b0 = other.first, b1 = other.first + static_cast<long long>(on - 1) * other.stride;
        if (std::max(a0, a1) < std::min(b0, b1) || std::max(b0, b1) < std::min(a0, a1)) return false;
        if (stride == other.stride && stride != 0 && (first - other.first) % stride != 0) return false;
        return true;
    }

    // A view of part of this vector; throws the integer -1 when r's stride
    // differs from this vector's.
    Vector operator()(const Range& r) const
    {
        if (r.stride != stride) throw -1;
        if (r.first < 0) return Vector(*this, false);
        const int f = first + r.first;
        return Vector(*this, f, f + (r.last - r.first), stride, ViewTag());
    }

    int getSize() const { return sliceLength(first, last, stride); }

    // Address of the slice's first element (null for an empty handle).
    T* getData() const { return storage.data ? storage.data + first : nullptr; }

    T& operator[](int i) { return storage.data[first + i * stride]; }
    const T& operator[](int i) const { return storage.data[first + i * stride]; }
    T& operator()(int i) { return storage.data[first + i * stride]; }
    const T& operator()(int i) const { return storage.data[first + i * stride]; }

    // Pairwise equality up to the end of the shorter slice (NaN never equal).
    bool operator==(const Vector& other) const;

    // Sum of the elements in slice order.
    T sum() const;

    // Each element in a field of `width`, tab-separated, newline-terminated.
    void print(std::ostream& os, int width) const;

    // Used by SharedStorage::compactCopy.
    int elementCount() const { return getSize(); }
    void copyElementsTo(T* out) const
    {
        const int n = getSize();
        const T* p = getData();
        if (stride == 1) {
            std::copy(p, p + n, out);  // a block move for plain elements
            return;
        }
        for (int i = 0; i < n; ++i) out[i] = p[i * stride];
    }

protected:
    struct ViewTag {};
    Vector(const Vector& src, int first_, int last_, int stride_, ViewTag)
        : first(first_), last(last_), stride(stride_), typeCode(src.typeCode)
    {
        storage.share(src.storage);
    }
    friend class Matrix<T>;
};

// The handle in which functions return vectors: copies and assignments of a
// VectorSoft share its block.
template <class T>
class QOMATH_API VectorSoft : public Vector<T> {
public:
    VectorSoft() = default;
    VectorSoft(const Vector<T>& other) : Vector<T>(other, false) {}
    VectorSoft(const VectorSoft& other) : Vector<T>(other, false) {}
    VectorSoft& operator=(const VectorSoft& other)
    {
        Vector<T>::operator=(other);
        this->typeCode = other.typeCode;
        return *this;
    }
};

template <class T>
Vector<T>& Vector<T>::operator=(const VectorSoft<T>& other)
{
    storage.share(other.storage);
    first = other.first;
    last = other.last;
    stride = other.stride;
    return *this;
}

template <> void Vector<double>::copyValues(const Vector<double>& other);
template <> bool Vector<double>::operator==(const Vector<double>& other) const;
template <> double Vector<double>::sum() const;
template <> void Vector<int>::print(std::ostream& os, int width) const;
template <> void Vector<double>::print(std::ostream& os, int width) const;

// Vector arithmetic (element-wise, dot product, scalars); see VectorArithmetic.h.

} // namespace QoMathLA

#include "Matrix.h"
