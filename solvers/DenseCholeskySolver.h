#pragma once
#include "../containers/Matrix.h"

namespace QoMathLA {

// Dense symmetric positive-definite solver: A = U'U from the upper triangle.
// Call sequence: construct, initialize (nothing to do), factorize, solve any
// number of times; updateValues + factorize when the numbers change.
//
// Failures: factorize throws xmsg 6 "Cholesky factorize" for a non-square
// matrix, an empty one (which the kernel rejects) and one that is not
// positive definite; solve throws xmsg 6 "Cholesky solve" when the kernel
// refuses the call (before factorize, or a right-hand side with fewer rows
// than the order).
class QOMATH_API DenseCholeskySolver {
public:
    Matrix<double> matrix;  // A as last supplied (compact, untransposed)
    Matrix<double> factor;  // working copy; U in its upper triangle after factorize

    DenseCholeskySolver() = default;
    explicit DenseCholeskySolver(const Matrix<double>& A);
    DenseCholeskySolver(const DenseCholeskySolver& other);
    DenseCholeskySolver& operator=(const DenseCholeskySolver& other);
    ~DenseCholeskySolver() = default;

    void initialize() {}
    // value reaches the kernel's blocking argument by reference.
    void factorize(int& value);
    VectorSoft<double> solve(const Vector<double>& b) const;
    MatrixSoft<double> solve(const Matrix<double>& B) const;
    void updateValues(const Matrix<double>& A);
};

} // namespace QoMathLA
