#pragma once
// The QP relaxation shared by every node of one branch-and-bound search,
// set up once: the scaled problem in the interior-point core's form
//
//   rows  [A_eq; A_ineq; I; -I] w (=, <=) [b_eq; b_ineq; ub; -lb] / 2000,
//
// objective 1/2 w'Qw + c'w divided by s (doqp's scaling), and one Newton
// solver analysed for the whole tree. A node changes only the right-hand
// sides of the bound rows, so the pattern, the analysis, the convexity
// test (made once, in the first run) and the core's starting point (which
// depends only on the sizes) are shared by all nodes, and so are the
// core's work vectors. A variable
// whose bound is infinite or of magnitude >= freeLimit has no row for that
// side. With every bound finite and no equality row the rows, their order
// and the scaling are doqp's, so a node's run is the run doqp makes.
#include <memory>
#include <vector>

#include "containers/Matrix.h"
#include "containers/SparseMatrix.h"
#include "containers/Vector.h"
#include "qp/interior_point.h"

namespace QoMathLA {

class IntegerProgram;

namespace qp {
class NewtonSolver;
struct CoreWorkspace;
struct CoreOutcome;
}

// How a relaxation ended.
enum class RelaxationOutcome {
    solved,      // status 0 or -1: x is usable
    infeasible,  // a certificate of primal infeasibility
    unbounded,   // a certificate of dual infeasibility
    timeLimit,
    failed       // iteration limit or numerical trouble
};

class NodeRelaxation {
public:
    static constexpr double freeLimit = 1e20;

    // The first `equalities` rows of p.m_A are equalities. Q, A, b, c and
    // the bounds that are infinite are read here; the finite bounds come
    // with every solve.
    NodeRelaxation(const IntegerProgram& p, int equalities);
    ~NodeRelaxation();
    NodeRelaxation(const NodeRelaxation&) = delete;
    NodeRelaxation& operator=(const NodeRelaxation&) = delete;

    // Solves the relaxation of the box [lb, ub] within timeLimit seconds.
    void solve(const Vector<double>& lb, const Vector<double>& ub, double timeLimit);

    Vector<double> x;   // the core's chosen iterate
    int status = 0;     // doqp's status: 0, -1, 1 or 2
    int iterations = 0;
    RelaxationOutcome outcome = RelaxationOutcome::failed;

private:
    int n = 0;
    double objectiveScale = 1.0;
    SparseMatrix<double> Q, C, Ct;
    Vector<double> c, d;
    int meq = 0;
    std::vector<int> upperRow, lowerRow;  // row of each variable's bound, -1: none
    std::unique_ptr<qp::NewtonSolver> newton;
    qp::QpIterate start;  // the core's own starting point for these sizes
    // The core's vectors and its outcome, kept from node to node: a node's
    // run allocates nothing.
    std::unique_ptr<qp::CoreWorkspace> workspace;
    std::unique_ptr<qp::CoreOutcome> out;
    bool convexityChecked = false;
};

} // namespace QoMathLA
