/*
 * Solves general dense square systems by LU factorization with partial pivoting through LAPACK. A
 * factorization consists of factor and pivots together, and the solves need both from the same
 * factorize call. Replacing the matrix values touches neither, so factorize must run again before
 * a solve reflects them.
 */
#include "solvers/DenseGaussianSolver.h"
#include "kernels/blas_lapack.h"

namespace QoMathLA {

DenseGaussianSolver::DenseGaussianSolver(const Matrix<double>& A)
{
    matrix = A;
    pivots = VectorSoft<int>(Vector<int>(matrix.getRows()));
}

DenseGaussianSolver::DenseGaussianSolver(const DenseGaussianSolver& other)
{
    matrix = other.matrix;
    factor = other.factor;
    pivots = other.pivots;
}

DenseGaussianSolver& DenseGaussianSolver::operator=(const DenseGaussianSolver& other)
{
    if (this != &other) {
        matrix = other.matrix;
        factor = other.factor;
        pivots = other.pivots;
    }
    return *this;
}

void DenseGaussianSolver::updateValues(const Matrix<double>& A) { matrix = A; }

void DenseGaussianSolver::factorize()
{
    factor = matrix;
    if (factor.getRows() != factor.getColumns()) throw xmsg(7, "Dense Gaussian factorize");
    const int n = factor.getRows();
    // updateValues may have brought in a matrix of another order since the constructor sized
    // pivots, and DGETRF writes n entries.
    if (pivots.getSize() != n) pivots = VectorSoft<int>(Vector<int>(n));
    const int lda = factor.getLeadingDimension();
    int info = 0;
    // L and U share factor's block, L's unit diagonal being implied, and pivots records the row
    // interchanges. A positive info means an exactly zero pivot in U, so a singular matrix throws
    // here rather than dividing by zero in a later solve.
    DGETRF(&n, &n, factor.getFortranData(true), &lda, pivots.getData(), &info);
    if (info != 0) throw xmsg(7, "Dense Gaussian factorize");
}

VectorSoft<double> DenseGaussianSolver::solve(const Vector<double>& b) const
{
    Vector<double> x(b);  // compact copy of b's slice, solved in place
    x.typeCode = b.typeCode;
    const int len = x.getSize();
    const int n = factor.getRows();
    const int lda = factor.getLeadingDimension();
    const int nrhs = 1;
    int info = 0;
    // "N" solves with the matrix itself, not its transpose; DGETRS applies the recorded
    // interchanges to x before the two triangular solves.
    DGETRS("N", 1, &n, &nrhs, factor.getFortranData(true), &lda, pivots.getData(), x.getData(),
           &len, &info);
    if (info != 0) throw xmsg(7, " DenseGaussian solve");
    return VectorSoft<double>(x);
}

MatrixSoft<double> DenseGaussianSolver::solve(const Matrix<double>& B) const
{
    Matrix<double> X(B, true);
    const int n = factor.getRows();
    const int lda = factor.getLeadingDimension();
    const int nrhs = X.getColumns();
    const int ldb = X.getRows();
    int info = 0;
    // All columns are solved in one call: a 100 x 3 B gives nrhs = 3 and ldb = 100.
    DGETRS("N", 1, &n, &nrhs, factor.getFortranData(true), &lda, pivots.getData(),
           X.getFortranData(true), &ldb, &info);
    if (info != 0) throw xmsg(7, " DenseGaussian solve");
    return MatrixSoft<double>(X);
}

} // namespace QoMathLA
