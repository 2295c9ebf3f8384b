// Vector-scalar operators, negation and the element-wise base-2 logarithm.
#include "containers/VectorArithmetic.h"

#include <cmath>

namespace QoMathLA {

namespace {

// Applies a scalar to the elements of a vector, stepping by its stride so that a slice changes
// only its own elements. The compound operators change their operand through three small helpers,
// while the binary ones run the same helper on a compact copy and return that. log2 differs from
// the other value-returning functions: it overwrites its argument and then returns a copy.
void scale(Vector<double>& a, double s)
{
    const int n = a.getSize();
    double* x = a.getData();
    for (int i = 0; i < n; ++i) x[i * a.stride] *= s;
}

// Divides each element instead of multiplying by 1 / s, whose extra rounding could change the last
// bit.
void divide(Vector<double>& a, double s)
{
    const int n = a.getSize();
    double* x = a.getData();
    for (int i = 0; i < n; ++i) x[i * a.stride] /= s;
}

void shift(Vector<double>& a, double s)
{
    const int n = a.getSize();
    double* x = a.getData();
    for (int i = 0; i < n; ++i) x[i * a.stride] += s;
}

} // namespace

Vector<double>& operator*=(Vector<double>& a, double s)
{
    scale(a, s);
    return a;
}

VectorSoft<double> operator*(const Vector<double>& a, double s)
{
    Vector<double> r(a);  // compact copy, a's typeCode
    scale(r, s);
    return VectorSoft<double>(r);
}

Vector<double>& operator/=(Vector<double>& a, double s)
{
    // Tested before any element changes. -0.0 equals 0.0 and is refused too, while a NaN divisor
    // passes.
    if (s == 0.0) throw xmsg(10, "Vector / Type");
    divide(a, s);
    return a;
}

VectorSoft<double> operator/(const Vector<double>& a, double s)
{
    if (s == 0.0) throw xmsg(10, "Vector / Type");
    Vector<double> r(a);
    divide(r, s);
    return VectorSoft<double>(r);
}

Vector<double>& operator+=(Vector<double>& a, double s)
{
    // Adding 0.0 would turn a stored -0.0 into 0.0; skipping it leaves a as it was.
    if (s != 0.0) shift(a, s);
    return a;
}

VectorSoft<double> operator+(const Vector<double>& a, double s)
{
    Vector<double> r(a);
    if (s != 0.0) shift(r, s);
    return VectorSoft<double>(r);
}

VectorSoft<double> operator-(const Vector<double>& a)
{
    const int n = a.getSize();
    Vector<double> r(n);  // fresh, so typeCode 1
    const double* x = a.getData();
    double* y = r.getData();
    // IEEE negation flips the sign bit only: 0.0 gives -0.0, NaN keeps its payload
    for (int i = 0; i < n; ++i) y[i] = -x[i * a.stride];
    return VectorSoft<double>(r);
}

VectorSoft<double> log2(Vector<double>& a)
{
    const int n = a.getSize();
    double* x = a.getData();
    // The factor is 1 / log10(2): for 8 the product 0.90309 * 3.32193 is about 3.
    for (int i = 0; i < n; ++i) x[i * a.stride] = std::log10(x[i * a.stride]) * 3.321928094887363;
    Vector<double> r(a);
    return VectorSoft<double>(r);
}

// Inside the body the named parameter is an lvalue, so this calls the overload above and not
// itself.
VectorSoft<double> log2(Vector<double>&& a) { return log2(a); }

} // namespace QoMathLA
