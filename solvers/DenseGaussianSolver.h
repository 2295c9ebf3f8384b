#pragma once
#include "../containers/Matrix.h"

namespace QoMathLA {

// Dense general solver: LU factorization with partial row pivoting,
// P A = L U. Call sequence as for DenseCholeskySolver.
//
// A must be square: factorize throws xmsg 7 "Dense Gaussian factorize" for a
// non-square matrix. factorize resizes `pivots` to the current order, so
// updateValues with a matrix of another order works, and factorize on a
// default-constructed solver (order 0) throws xmsg 7 because the kernel
// rejects a leading dimension of 0. factorize also throws xmsg 7 for an
// exactly singular matrix; solve throws xmsg 7 " DenseGaussian solve" (with
// its leading blank) when the kernel refuses the call (before factorize, or a
// right-hand side with fewer rows than the order).
class QOMATH_API DenseGaussianSolver {
public:
    Matrix<double> matrix;  // A as last supplied (compact, untransposed)
    Matrix<double> factor;  // working copy; L and U after factorize
    Vector<int> pivots;     // 1-based row interchanges of the factorization

    DenseGaussianSolver() = default;
    explicit DenseGaussianSolver(const Matrix<double>& A);
    DenseGaussianSolver(const DenseGaussianSolver& other);
    DenseGaussianSolver& operator=(const DenseGaussianSolver& other);
    ~DenseGaussianSolver() = default;

    void initialize() {}
    void factorize();
    VectorSoft<double> solve(const Vector<double>& b) const;
    MatrixSoft<double> solve(const Matrix<double>& B) const;
    void updateValues(const Matrix<double>& A);
};

} // namespace QoMathLA
