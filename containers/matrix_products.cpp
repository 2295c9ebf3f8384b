// Dense products through the kernels, on the operands' own memory: y = A x
// (DGEMV, or DGEMM for a transposed A) and P = A B (DGEMM).
#include "containers/MatrixArithmetic.h"
#include "kernels/blas_lapack.h"

namespace QoMathLA {

VectorSoft<double> operator*(const Matrix<double>& A, const Vector<double>& x)
{
    const int m = A.getRows(), n = A.getColumns();
    if (n != x.getSize()) throw xmsg(5, "Matrix * Vector");
    Vector<double> y(m);
    if (m < 1) return VectorSoft<double>(y);
    if (n < 1) {
        // an empty sum; the kernels return at once and would leave y unset
        y.fill(0.0);
        return VectorSoft<double>(y);
    }
    const double one = 1.0, zero = 0.0;
    const int lda = A.rows;
    const double* a = A.getFortranData(false);  // the rectangle, either orientation
    if (!A.transposed) {
        const int incy = 1;
        DGEMV("N", 1, &m, &n, &one, a, &lda, x.getData(), &x.stride, &zero, y.getData(), &incy);
    } else {
        // the stored n x m rectangle is DGEMM's 'T' operand; x must be a
        // compact column there, so a strided x is copied (the only copy)
        Vector<double> compact;
        if (x.stride != 1) compact = x;
        const Vector<double>& xc = x.stride != 1 ? compact : x;
        const int cols = 1;
        DGEMM("T", 1, "N", 1, &m, &cols, &n, &one, a, &lda, xc.getData(), &n, &zero,
              y.getData(), &m);
    }
    return VectorSoft<double>(y);
}

MatrixSoft<double> operator*(const Matrix<double>& A, const Matrix<double>& B)
{
    const int k = A.getColumns();
    if (k != B.getRows()) throw xmsg(5, "Matrix * Matrix");
    if (k == 0) return MatrixSoft<double>();
    const int m = A.getRows(), n = B.getColumns();
    Matrix<double> P(m, n);
    if (m > 0 && n > 0) {
        const double one = 1.0, zero = 0.0;
        DGEMM(A.transposed ? "T" : "N", 1, B.transposed ? "T" : "N", 1, &m, &n, &k, &one,
              A.getFortranData(false), &A.rows, B.getFortranData(false), &B.rows, &zero,
              P.getFortranData(false), &P.rows);
    }
    return MatrixSoft<double>(P);
}

} // namespace QoMathLA
