#pragma once
// QpSolver's presolve: the reduction of the caller's problem that the core
// works on, run again after updates, and the way back of every result to
// the caller's problem.
#include <vector>

#include "qp/QpSolver.h"
#include "qp/presolve/QpPresolve.h"

namespace QoMathLA {
namespace qp {

struct SolverPresolve {
    bool on = false;     // the presolve is in use (settings.presolve at setup)
    bool stale = false;  // the caller's problem changed since it ran
    QpPresolve presolve;
    QpPresolveStatus status = QpPresolveStatus::Reduced;
    QpProblem reduced;
    QpPresolveInfo info;
    bool matrixValuesChanged = true;  // at the last run: the reduced P or A has other values
    // Kept between runs for their storage: the problem as the presolve
    // reads it, the next reduced problem, the previous maps.
    QpProblem given, next;
    std::vector<int> previousRows, previousColumns;
    QpPoint point;

    // Presolves p (limits at or beyond `infinity` taken as none). Returns
    // true when the reduced problem differs in structure from the previous
    // one (rows, columns, patterns of P and A, which sides are finite), or
    // when there was none. Sets matrixValuesChanged.
    bool run(const QpProblem& p, double infinity);

    // A solve that needs no core: infeasible, nothing left, or equality rows
    // and free columns only, solved by one KKT factorization. Fills r (in
    // the caller's problem p) and returns true; false when the core must run.
    bool finish(const QpProblem& p, double infinity, QpResult& r) const;

    // The reduced problem's (r.x, r.y, r.z) -> the caller's problem.
    void postsolve(QpResult& r);

    // A start point of the caller's problem -> the reduced problem.
    void restrict(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                  std::vector<double>& rx, std::vector<double>& ry, std::vector<double>& rz) const;
};

// The convexity test of P (upper triangle) divided by objectiveScale.
bool convexHessian(const CscMatrix& P, double objectiveScale);

} // namespace qp
} // namespace QoMathLA
