#pragma once
#include <atomic>

#include "../containers/Matrix.h"
#include "../containers/Vector.h"

namespace QoMathLA {

// Numbers the branch-and-bound node logs of the process: every solve that
// gets past its checks takes the next value and writes ipNNNNNNNN.dat.
QOMATH_API extern std::atomic<int> ipLogCounter;

// A mixed-integer convex quadratic program in dense form:
//
//   minimise   1/2 x'Q x + c'x
//   subject to A x <= b,  xlb <= x <= xub,
//
// where variable i is continuous when kind[i] = 0, semi-continuous when
// kind[i] = 2 (x_i = 0 or xlb_i <= x_i <= xub_i) and integer otherwise.
// Every field is the object's own deep copy; solving reads the fields and
// leaves them as they were. Only solve throws (xmsg 5 and 12, and the
// integer -1 of a search node without a branching variable); the
// constructors and assignment throw only std::bad_alloc.
class QOMATH_API IntegerProgram {
public:
    Matrix<double> m_Q;    // n x n Hessian (symmetric positive semidefinite)
    Vector<double> m_c;    // n linear coefficients
    Vector<double> m_xub;  // n upper bounds
    Vector<double> m_xlb;  // n lower bounds
    Matrix<double> m_A;    // m x n general constraints (0 rows: none)
    Vector<double> m_b;    // m right-hand sides
    Vector<int> m_int;     // n variable kinds: 0 continuous, 2 semi-continuous

    IntegerProgram() = default;
    IntegerProgram(Matrix<double>& Q, Vector<double>& c, Vector<double>& xub,
                   Vector<double>& xlb, Matrix<double>& A, Vector<double>& b,
                   Vector<int>& kinds);
    IntegerProgram(const IntegerProgram& other);
    IntegerProgram& operator=(const IntegerProgram& other);
    ~IntegerProgram() = default;

    // Branch and bound over the QP relaxations. Returns the best integer-
    // feasible point (every entry 1e20 when none was found); nodes receives
    // the number of search nodes, and is left alone when no variable is
    // integer. Writes the node log ipNNNNNNNN.dat in the working directory.
    //
    // Inconsistent sizes throw xmsg 5 "IntegerProgram solve"; an integer or
    // semi-continuous variable without finite bounds lower <= upper throws
    // xmsg 12 naming the variable. Both before anything is solved or written.
    VectorSoft<double> solve(int& nodes);

protected:
    // Throws as solve does when the problem cannot be solved as given.
    void checkProblem() const;

    // Semi-continuous variables replaced by 0/1 indicators, solved by
    // solve(); the fields are restored on every way out.
    VectorSoft<double> semiSolve(int& nodes);
};

} // namespace QoMathLA
