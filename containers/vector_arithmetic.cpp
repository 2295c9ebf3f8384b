// Vector-vector operators: sums through DAXPY, the dot product through
// DDOT, element-wise products and quotients, and the element sum.
#include "containers/VectorArithmetic.h"
#include "kernels/blas_lapack.h"

namespace QoMathLA {

namespace {

void requireSameLength(const Vector<double>& a, const Vector<double>& b, const char* op)
{
    if (a.getSize() != b.getSize()) throw xmsg(5, op);
}

// True when b overlaps a without being a's own slice: an in-place
// operation then reads b from a copy, so that the result is as if b had been
// copied first (the kernels' element order would otherwise show through).
bool sharesBlock(const Vector<double>& a, const Vector<double>& b) { return a.overlaps(b); }

// a <- a + alpha b, through both slices.
void addScaled(Vector<double>& a, const Vector<double>& b, double alpha)
{
    const int n = a.getSize();
    if (n < 1) return;
    if (sharesBlock(a, b)) {
        const Vector<double> before(b);  // compact copy
        DAXPY(&n, &alpha, before.getData(), &before.stride, a.getData(), &a.stride);
        return;
    }
    DAXPY(&n, &alpha, b.getData(), &b.stride, a.getData(), &a.stride);
}

void multiplyBy(Vector<double>& a, const Vector<double>& b)
{
    if (sharesBlock(a, b)) {
        multiplyBy(a, Vector<double>(b));
        return;
    }
    const int n = a.getSize();
    double* x = a.getData();
    const double* y = b.getData();
    for (int i = 0; i < n; ++i) x[i * a.stride] *= y[i * b.stride];
}

void divideBy(Vector<double>& a, const Vector<double>& b)
{
    if (sharesBlock(a, b)) {
        divideBy(a, Vector<double>(b));
        return;
    }
    const int n = a.getSize();
    double* x = a.getData();
    const double* y = b.getData();
    for (int i = 0; i < n; ++i) x[i * a.stride] /= y[i * b.stride];
}

} // namespace

Vector<double>& operator+=(Vector<double>& a, const Vector<double>& b)
{
    requireSameLength(a, b, "Vector + Vector");
    addScaled(a, b, 1.0);
    return a;
}

Vector<double>& operator-=(Vector<double>& a, const Vector<double>& b)
{
    requireSameLength(a, b, "Vector - Vector");
    addScaled(a, b, -1.0);
    return a;
}

VectorSoft<double> operator+(const Vector<double>& a, const Vector<double>& b)
{
    requireSameLength(a, b, "Vector + Vector");
    Vector<double> r(a);  // compact copy, a's typeCode
    addScaled(r, b, 1.0);
    return VectorSoft<double>(r);
}

VectorSoft<double> operator-(const Vector<double>& a, const Vector<double>& b)
{
    requireSameLength(a, b, "Vector - Vector");
    Vector<double> r(a);
    addScaled(r, b, -1.0);
    return VectorSoft<double>(r);
}

double operator*(const Vector<double>& a, const Vector<double>& b)
{
    requireSameLength(a, b, "Vector * Vector");
    const int n = a.getSize();
    if (n < 1) return 0.0;
    return DDOT(&n, a.getData(), &a.stride, b.getData(), &b.stride);
}

Vector<double>& operator^=(Vector<double>& a, const Vector<double>& b)
{
    requireSameLength(a, b, "Vector ^ Vector");
    multiplyBy(a, b);
    return a;
}

VectorSoft<double> operator^(const Vector<double>& a, const Vector<double>& b)
{
    requireSameLength(a, b, "Vector ^ Vector");
    Vector<double> r(a);
    multiplyBy(r, b);
    return VectorSoft<double>(r);
}

Vector<double>& operator/=(Vector<double>& a, const Vector<double>& b)
{
    requireSameLength(a, b, "Vector / Vector");
    divideBy(a, b);
    return a;
}

VectorSoft<double> operator/(const Vector<double>& a, const Vector<double>& b)
{
    requireSameLength(a, b, "Vector / Vector");
    Vector<double> r(a);
    divideBy(r, b);
    return VectorSoft<double>(r);
}

template <>
double Vector<double>::sum() const
{
    const int n = getSize();
    const double* p = getData();
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += p[i * stride];  // slice order
    return s;
}

} // namespace QoMathLA
