// Text dumps of matrices and of the QP core's vectors.
#include <fstream>
#include <sstream>

#include "qp/log_file.h"
#include "qp/report.h"

namespace QoMathLA {

namespace {

void writeMatrixText(std::ostream& os, const Matrix<double>& A, int width, int precision)
{
    os.precision(precision);
    const int rows = A.getRows(), cols = A.getColumns();
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            os.width(width);
            os << A(i, j);
            os << (j + 1 < cols ? '\t' : '\n');
        }
}

} // namespace

void writeMatrixFile(const Matrix<double>& A, const std::string& fileName, int width,
                     int precision)
{
    std::ofstream os(fileName, std::ios::out | std::ios::trunc);
    if (!os) return;
    writeMatrixText(os, A, width, precision);
}

namespace qp {

// The dump files have fixed names in the working directory: written without
// following a link planted under the name.
void dumpVector(const Vector<double>& v, const char* fileName)
{
    std::ostringstream text;
    writeMatrixText(text, Matrix<double>(v, false), 10, 4);
    writeLogFile(fileName, text.str());
}

} // namespace qp
} // namespace QoMathLA
