// A finding of the gain-matrix analysis, and the vector of findings.
#include "analysis/SVDSubMatrix.h"

namespace QoMathLA {

// Holds one finding as its row and column indices, condition number and relative gain, copied
// member by member, and generates the container code for vectors of such findings.
SVDSubMatrix::SVDSubMatrix(const Vector<int>& rows, const Vector<int>& cols,
                           double conditionNumber_, double rga_)
    : conditionNumber(conditionNumber_), rga(rga_)
{
    rowIndices = rows;
    colIndices = cols;
}

SVDSubMatrix::SVDSubMatrix(const SVDSubMatrix& other)
    : rowIndices(other.rowIndices), colIndices(other.colIndices),
      conditionNumber(other.conditionNumber), rga(other.rga)
{
}

SVDSubMatrix& SVDSubMatrix::operator=(const SVDSubMatrix& other)
{
    rowIndices = other.rowIndices;
    colIndices = other.colIndices;
    conditionNumber = other.conditionNumber;
    rga = other.rga;
    return *this;
}

Vector<int> SVDSubMatrix::getRowIndices() const
{
    return Vector<int>(rowIndices);
}

Vector<int> SVDSubMatrix::getColIndices() const
{
    return Vector<int>(colIndices);
}

// Explicit instantiation compiles the members of these templates for SVDSubMatrix here, so the
// type must be complete at this point and support the operations those members use.
template class SharedStorage<SVDSubMatrix>;
template class Vector<SVDSubMatrix>;
template class VectorSoft<SVDSubMatrix>;

} // namespace QoMathLA
