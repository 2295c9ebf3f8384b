#pragma once
#include "Matrix.h"
#include "VectorArithmetic.h"

namespace QoMathLA {

// Products and negation of Matrix<double>. The products run in the kernels
// (DGEMV, DGEMM) on the operands' own memory, with their leading dimensions
// and strides; a transposed operand is passed as the kernel's transpose
// option. A dimension mismatch throws xmsg 5 ("Matrix * Vector",
// "Matrix * Matrix") before anything is computed. appendToBottom,
// scaleRowsBy and scaleColumnsBy are members of Matrix.

// y = A x, length the rows of A.
QOMATH_API VectorSoft<double> operator*(const Matrix<double>& A, const Vector<double>& x);

// P = A B; an empty 0 x 0 matrix when the inner dimension is 0.
QOMATH_API MatrixSoft<double> operator*(const Matrix<double>& A, const Matrix<double>& B);

// A fresh, untransposed matrix of A's logical shape holding each element
// with its sign bit flipped.
QOMATH_API Matrix<double> operator-(const Matrix<double>& A);

} // namespace QoMathLA
