/*
 * Solves dense symmetric positive definite systems through LAPACK-style Cholesky kernels. The
 * matrix is kept apart from its factor because the factorization overwrites its input. New values
 * therefore reach the solves only after factorize has run again, and until then solve still works
 * from the earlier factor.
 */
#include "solvers/DenseCholeskySolver.h"
#include "kernels/blas_lapack.h"

namespace QoMathLA {

DenseCholeskySolver::DenseCholeskySolver(const Matrix<double>& A) { matrix = A; }

DenseCholeskySolver::DenseCholeskySolver(const DenseCholeskySolver& other)
{
    matrix = other.matrix;
    factor = other.factor;
}

DenseCholeskySolver& DenseCholeskySolver::operator=(const DenseCholeskySolver& other)
{
    if (this != &other) {
        matrix = other.matrix;
        factor = other.factor;
    }
    return *this;
}

void DenseCholeskySolver::updateValues(const Matrix<double>& A) { matrix = A; }

void DenseCholeskySolver::factorize(int& value)
{
    factor = matrix;
    if (factor.getRows() != factor.getColumns()) throw xmsg(6, "Cholesky factorize");
    const int n = factor.getRows();
    const int lda = factor.getLeadingDimension();
    double* a = factor.getFortranData(true);
    int info = 0;
    // The "U" here must match the "U" given to DPOTRS in both solves. A nonzero info throws after
    // factor has been overwritten, so the previous factor is already lost.
    MYDPOTRF("U", 1, &n, a, &lda, &value, &info);
    if (info != 0) throw xmsg(6, "Cholesky factorize");
}

VectorSoft<double> DenseCholeskySolver::solve(const Vector<double>& b) const
{
    Vector<double> x(b);  // compact copy of b's slice, solved in place
    x.typeCode = b.typeCode;
    const int len = x.getSize();
    const int n = factor.getRows();
    const int lda = factor.getLeadingDimension();
    const int nrhs = 1;
    int info = 0;
    // len is passed as the leading dimension, which DPOTRS requires to be at least n, so a
    // nonempty b shorter than the order is refused.
    DPOTRS("U", 1, &n, &nrhs, factor.getFortranData(true), &lda, x.getData(), &len, &info);
    if (info != 0) throw xmsg(6, "Cholesky solve");
    return VectorSoft<double>(x);
}

MatrixSoft<double> DenseCholeskySolver::solve(const Matrix<double>& B) const
{
    Matrix<double> X(B, true);
    const int n = factor.getRows();
    const int lda = factor.getLeadingDimension();
    const int nrhs = X.getColumns();
    const int ldb = X.getRows();
    int info = 0;
    DPOTRS("U", 1, &n, &nrhs, factor.getFortranData(true), &lda, X.getFortranData(true), &ldb,
           &info);
    if (info != 0) throw xmsg(6, "Cholesky solve");
    return MatrixSoft<double>(X);
}

} // namespace QoMathLA
