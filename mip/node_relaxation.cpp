// The node relaxation: doqp's problem form and scaling, built once per
// search, with the Newton solver's analysis and the convexity test kept
// from node to node.
#include "mip/NodeRelaxation.h"

#include <cmath>

#include "mip/IntegerProgram.h"
#include "qp/QoQuadraticProgram.h"
#include "qp/ip_core.h"
#include "qp/newton_solver.h"
#include "qp/report.h"

namespace QoMathLA {

namespace {

// Solves the continuous relaxation of one node after another, where nodes differ only in their
// bounds. The constructor writes general rows and bounds as one system C w <= d, whose first meq
// rows are equalities, and scales it. solve then replaces just the bound entries of d, so matrices
// and factor analysis serve each node. Status, x and outcome are overwritten by the next solve, so
// they have to be read before it.
constexpr double constraintScale = 2000.0;

bool hasSide(double bound) { return std::fabs(bound) < NodeRelaxation::freeLimit; }

} // namespace

// A side that is free here gets no row, and solve then ignores that side in later boxes as well.
// Rows are numbered general first, then upper, then lower bounds: with m = 2, two finite upper
// bounds and one finite lower bound they are rows 2, 3 and 4.
NodeRelaxation::NodeRelaxation(const IntegerProgram& p, int equalities)
    : n(p.m_c.getSize()), meq(equalities), upperRow(static_cast<size_t>(n), -1),
      lowerRow(static_cast<size_t>(n), -1)
{
    const int m = p.m_A.getRows();
    int rows = m;
    for (int i = 0; i < n; ++i) {
        if (hasSide(p.m_xub[i])) upperRow[static_cast<size_t>(i)] = rows++;
    }
    for (int i = 0; i < n; ++i) {
        if (hasSide(p.m_xlb[i])) lowerRow[static_cast<size_t>(i)] = rows++;
    }
    // The core needs an inequality row; 0'w <= 1 holds everywhere.
    const bool spareRow = rows == meq;
    if (spareRow) ++rows;

    Matrix<double> dense(rows, n);
    dense = 0.0;
    Vector<double> rhs(rows);
    rhs = 0.0;
    for (int r = 0; r < m; ++r) {
        for (int j = 0; j < n; ++j) dense(r, j) = p.m_A(r, j);
        rhs[r] = p.m_b[r];
    }
    for (int i = 0; i < n; ++i) {
        if (upperRow[static_cast<size_t>(i)] >= 0) dense(upperRow[static_cast<size_t>(i)], i) = 1.0;
        // A lower bound x >= lb is written as -x <= -lb, which is why solve negates lb.
        if (lowerRow[static_cast<size_t>(i)] >= 0) dense(lowerRow[static_cast<size_t>(i)], i) = -1.0;
    }
    if (spareRow) rhs[rows - 1] = 1.0;

    Q = SparseMatrix<double>(p.m_Q);
    C = SparseMatrix<double>(dense);
    if (C.nonzeros == 0 && n > 0) {
        // a stored zero keeps C and its transpose from being empty
        const int row = rows - 1, column = 0;
        const double one = 1.0;
        C = SparseMatrix<double>::fromTriplets(rows, n, 1, &row, &column, &one);
        C.getValueData()[0] = 0.0;
    }
    c = Vector<double>(p.m_c);
    d = rhs;
    QoQuadraticProgram::scaleProblem(Q, c, C, d, constraintScale, objectiveScale);
    // Taken after the scaling, so that C and Ct hold the same values.
    Ct = C.transpose();
    newton.reset(new qp::NewtonSolver(Q, C, Ct, meq));
    start = qp::startingPoint(n, rows, meq);
    workspace.reset(new qp::CoreWorkspace);
    out.reset(new qp::CoreOutcome);
}

NodeRelaxation::~NodeRelaxation() = default;

void NodeRelaxation::solve(const Vector<double>& lb, const Vector<double>& ub, double timeLimit)
{
    const double inverse = 1.0 / constraintScale;
    for (int i = 0; i < n; ++i) {
        const int u = upperRow[static_cast<size_t>(i)], l = lowerRow[static_cast<size_t>(i)];
        // These entries bypass scaleProblem, so they are scaled here: a bound of 3 is stored as
        // 0.0015.
        if (u >= 0) d[u] = ub[i] * inverse;
        if (l >= 0) d[l] = -lb[i] * inverse;
    }

    qp::CoreSettings settings;
    settings.timeLimit = timeLimit;
    qp::QpReport report(0);
    const qp::CoreProblem problem{Q, c, C, Ct, d, meq};
    qp::CoreOutcome& out = *this->out;
    // Q is the same at each node, so convexity is tested in the first call only. The flag is set
    // after the call, so an exception leaves the test to be made again.
    qp::runCore(problem, settings, *newton, &start, !convexityChecked, report, out, workspace.get());
    convexityChecked = true;

    status = out.status;
    iterations = out.iterations;
    if (x.getSize() == n)
        x.copyValues(out.best.iterate.w);  // the buffer of the earlier nodes
    else
        x = out.best.iterate.w;
    // The stop codes come before status, so an infeasible, unbounded or timed-out run is never
    // taken for a solved or a failed one.
    if (out.stopCode == qp::stopPrimalInfeasible)
        outcome = RelaxationOutcome::infeasible;
    else if (out.stopCode == qp::stopDualInfeasible)
        outcome = RelaxationOutcome::unbounded;
    else if (out.stopCode == qp::stopTimeLimit)
        outcome = RelaxationOutcome::timeLimit;
    else if (status < 1)
        outcome = RelaxationOutcome::solved;
    else
        outcome = RelaxationOutcome::failed;
}

} // namespace QoMathLA
