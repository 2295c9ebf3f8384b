#pragma once
// A convex QP in the user's terms:
//
//   minimise    1/2 x'Px + q'x + c0
//   subject to  l <= A x <= u       (l_i = u_i: an equality row)
//               lb <= x <= ub
//
// This is the canonical form that the solver object, the presolve and the
// readers hand to each other: both matrices in compressed-column form with
// 0-based, strictly increasing row indices in each column, and P as its
// upper triangle (row <= column) only. A missing limit is +-infinity.
//
// Multipliers follow the Lagrangian 1/2 x'Px + q'x + y'(Ax) + z'x with
// y_i >= 0 where the upper side u_i is active, y_i <= 0 where the lower side
// l_i is active (the same for z and the bounds), so that at a solution
//
//   P x + q + A'y + z = 0.
#include <vector>

namespace QoMathLA {

struct CscMatrix {
    int rows = 0;
    int cols = 0;
    std::vector<int> colStart;   // cols + 1 entries
    std::vector<int> rowIndex;   // colStart[cols] entries
    std::vector<double> values;  // colStart[cols] entries

    int nonzeros() const { return colStart.empty() ? 0 : colStart.back(); }
};

struct QpProblem {
    CscMatrix P;                 // n x n, upper triangle
    std::vector<double> q;       // n
    double c0 = 0.0;
    CscMatrix A;                 // m x n
    std::vector<double> l, u;    // m
    std::vector<double> lb, ub;  // n

    int variables() const { return A.cols; }
    int rows() const { return A.rows; }
};

} // namespace QoMathLA
