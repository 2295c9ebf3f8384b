#pragma once
#include <iosfwd>

#include "../containers/Vector.h"

namespace QoMathLA {

// One finding of the gain-matrix analysis: a k x k sub-matrix given by its
// 1-based, ascending row and column indices, with its condition number and,
// for k = 2, its relative-gain value (0.0 for other k). Nothing here throws
// but std::bad_alloc.
class QOMATH_API SVDSubMatrix {
public:
    Vector<int> rowIndices;
    Vector<int> colIndices;
    double conditionNumber = 0.0;
    double rga = 0.0;

    SVDSubMatrix() = default;
    SVDSubMatrix(const Vector<int>& rows, const Vector<int>& cols, double conditionNumber_,
                 double rga_);
    SVDSubMatrix(const SVDSubMatrix& other);
    SVDSubMatrix& operator=(const SVDSubMatrix& other);
    ~SVDSubMatrix() = default;

    // Orders by decreasing condition number: true when this one is the
    // larger; false both ways when either is NaN.
    bool operator<(const SVDSubMatrix& other) const
    {
        return conditionNumber > other.conditionNumber;
    }

    Vector<int> getRowIndices() const;
    Vector<int> getColIndices() const;
    double getConditionNumber() const { return conditionNumber; }
    double getRGA() const { return rga; }

    // One report line: indices in fields of 8, the condition number (and for
    // k = 2 the relative gain) in fields of 16.
    void print(std::ostream& os) const;
};

extern template class SharedStorage<SVDSubMatrix>;
extern template class Vector<SVDSubMatrix>;
extern template class VectorSoft<SVDSubMatrix>;

} // namespace QoMathLA
