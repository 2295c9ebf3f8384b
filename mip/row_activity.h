#pragma once
// The range of each row's activity a_i'x over a box: a box whose smallest
// activity of a row lies above its right-hand side (or, for an equality,
// whose largest lies below it) holds no feasible point, whatever the
// objective. Bounds of magnitude >= 1e20 count as infinite.
#include <vector>

#include "containers/Matrix.h"
#include "containers/Vector.h"

namespace QoMathLA {

class RowActivity {
public:
    // The first `equalities` rows of A are equalities.
    RowActivity(const Matrix<double>& A, const Vector<double>& b, int equalities);

    // True when some row cannot be met within [lb, ub], by more than a
    // relative 1e-6 of the sizes involved.
    bool cannotMeet(const Vector<double>& lb, const Vector<double>& ub) const;

private:
    std::vector<int> rowStart, column;  // the nonzeros of each row
    std::vector<double> value, rhs;
    int equalities = 0;
};

} // namespace QoMathLA
