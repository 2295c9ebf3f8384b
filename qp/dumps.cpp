// Text dumps of matrices and of the QP core's vectors.
#include <fstream>

#include "qp/report.h"

namespace QoMathLA {

void writeMatrixFile(const Matrix<double>& A, const std::string& fileName, int width,
                     int precision)
{
    std::ofstream os(fileName, std::ios::out | std::ios::trunc);
    if (!os) return;
    os.precision(precision);
    const int rows = A.getRows(), cols = A.getColumns();
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            os.width(width);
            os << A(i, j);
            os << (j + 1 < cols ? '\t' : '\n');
        }
}

namespace qp {

void dumpVector(const Vector<double>& v, const char* fileName)
{
    writeMatrixFile(Matrix<double>(v, false), fileName, 10, 4);
}

} // namespace qp
} // namespace QoMathLA
