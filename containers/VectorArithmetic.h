#pragma once
#include "Vector.h"

namespace QoMathLA {

// Arithmetic of Vector<double>.
//
// Operators that combine two vectors check the lengths first and throw
// xmsg 5 with the operator's text ("Vector + Vector", ...), leaving both
// operands unchanged. Results are fresh compact blocks (slice 0 .. n-1,
// stride 1, the left operand's typeCode) handed out as VectorSoft, so
// returning them copies no elements. The in-place forms write through the
// left operand's slice: on a view they change the viewed container.

// Sums and differences (DAXPY on the operands' own memory).
QOMATH_API VectorSoft<double> operator+(const Vector<double>& a, const Vector<double>& b);
QOMATH_API VectorSoft<double> operator-(const Vector<double>& a, const Vector<double>& b);
QOMATH_API Vector<double>& operator+=(Vector<double>& a, const Vector<double>& b);
QOMATH_API Vector<double>& operator-=(Vector<double>& a, const Vector<double>& b);

// Dot product (DDOT).
QOMATH_API double operator*(const Vector<double>& a, const Vector<double>& b);

// Element-wise product and quotient; zero divisors give infinities or NaNs.
QOMATH_API VectorSoft<double> operator^(const Vector<double>& a, const Vector<double>& b);
QOMATH_API Vector<double>& operator^=(Vector<double>& a, const Vector<double>& b);
QOMATH_API VectorSoft<double> operator/(const Vector<double>& a, const Vector<double>& b);
QOMATH_API Vector<double>& operator/=(Vector<double>& a, const Vector<double>& b);

// Scalar forms. Division by a zero scalar throws xmsg 10 "Vector / Type".
QOMATH_API VectorSoft<double> operator*(const Vector<double>& a, double s);
QOMATH_API Vector<double>& operator*=(Vector<double>& a, double s);
QOMATH_API VectorSoft<double> operator/(const Vector<double>& a, double s);
QOMATH_API Vector<double>& operator/=(Vector<double>& a, double s);
QOMATH_API VectorSoft<double> operator+(const Vector<double>& a, double s);
QOMATH_API Vector<double>& operator+=(Vector<double>& a, double s);

// Each element with its sign bit flipped (-0.0 for 0.0); typeCode 1.
QOMATH_API VectorSoft<double> operator-(const Vector<double>& a);

// a's elements, then b's.
QOMATH_API VectorSoft<double> concatenate(const Vector<double>& a, const Vector<double>& b);

// Replaces each element x of a, in place, by its base-2 logarithm
// log10(x) * 3.321928094887363, and returns a compact copy of the result.
// The rvalue form lets a temporary (the result of another operator) be
// passed directly.
QOMATH_API VectorSoft<double> log2(Vector<double>& a);
QOMATH_API VectorSoft<double> log2(Vector<double>&& a);

} // namespace QoMathLA
