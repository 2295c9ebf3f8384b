#pragma once
// A QpProblem with equality rows only (l = u, finite) and free columns, or
// with no rows at all: its optimality conditions are one linear system,
//
//   [ P  A' ] [ x ]   [ -q ]
//   [ A  0  ] [ y ] = [  b ],
//
// solved with one sparse LU factorization (GaussianSolver) and a few steps
// of iterative refinement. When the matrix is singular (P not positive
// definite on the null space of A), the factorization is made of the matrix
// with a small regularization (+delta on the P block, -delta on the other)
// and refinement on the true system decides whether a solution exists.
#include <string>
#include <vector>

#include "qp/QpProblem.h"

namespace QoMathLA {

bool isEqualityQp(const QpProblem& p);

struct EqualityQpSolution {
    bool solved = false;
    std::string message;         // why not, when not solved
    std::vector<double> x, y, z;  // z = 0: every column is free
    double stationarity = 0.0;   // |P x + q + A'y|_inf / max(1, |q|_inf)
    double feasibility = 0.0;    // |A x - b|_inf / max(1, |b|_inf)
};

// Throws std::invalid_argument when p is not an equality QP.
EqualityQpSolution solveEqualityQp(const QpProblem& p);

} // namespace QoMathLA
