// QpSolver's presolve: run on the caller's problem, compared with the
// previous reduction, and undone on every result.
#include "qp/qp_solver_presolve.h"

#include <cmath>
#include <limits>

#include "qp/ip_core.h"
#include "qp/presolve/equality_qp.h"
#include "qp/qp_solver_form.h"

namespace QoMathLA {
namespace qp {

namespace {

// Once openLimits has run, an absent limit is a true infinity, so the reduced problems are
// compared against this value and not the caller's threshold.
constexpr double inf = std::numeric_limits<double>::infinity();

// Values are ignored; equal column starts also imply equal entry counts.
bool samePattern(const CscMatrix& a, const CscMatrix& b)
{
    return a.rows == b.rows && a.cols == b.cols && a.colStart == b.colStart && a.rowIndex == b.rowIndex;
}

// Limits at or beyond `infinity` as the presolve reads "no limit".
void openLimits(std::vector<double>& v, double infinity)
{
    // With infinity = 1e20, a limit of 1e25 becomes +inf and -1e20 becomes -inf, while 1e19 is
    // kept.
    for (double& e : v) {
        if (e >= infinity) e = inf;
        if (e <= -infinity) e = -inf;
    }
}

const char* outcomeName(QpPresolveStatus s)
{
    switch (s) {
    case QpPresolveStatus::Reduced: return "reduced";
    case QpPresolveStatus::SolvedToNothing: return "solved_to_nothing";
    case QpPresolveStatus::Infeasible: return "infeasible";
    }
    return "?";
}

// Starting from an empty info keeps a finding or an infeasible row of an earlier run from
// surviving into this one.
void describe(const QpPresolveReport& rep, QpPresolveStatus status, QpPresolveInfo& info)
{
    info = QpPresolveInfo();
    info.ran = true;
    info.outcome = outcomeName(status);
    info.originalRows = rep.originalRows;
    info.originalColumns = rep.originalColumns;
    // The reduced sizes count only when a reduced problem remains; otherwise both are reported as
    // 0.
    info.reducedRows = status == QpPresolveStatus::Reduced ? rep.reducedRows : 0;
    info.reducedColumns = status == QpPresolveStatus::Reduced ? rep.reducedColumns : 0;
    // Rules that removed neither a row nor a column are left out of the list.
    for (int k = 0; k < presolveRuleCount; ++k)
        if (rep.rowsRemoved[static_cast<size_t>(k)] || rep.columnsRemoved[static_cast<size_t>(k)])
            info.removed.push_back({presolveRuleName(static_cast<PresolveRule>(k)),
                                    rep.rowsRemoved[static_cast<size_t>(k)], rep.columnsRemoved[static_cast<size_t>(k)]});
    info.boundsTightened = rep.boundsTightened;
    info.sidesDropped = rep.sidesDropped;
    info.passes = rep.passes;
    info.seconds = rep.seconds;
    if (status == QpPresolveStatus::Infeasible) {
        info.finding = std::string(presolveRuleName(rep.infeasibleRule)) + ": " + rep.finding;
        info.infeasibleRow = rep.infeasibleRow;
        info.infeasibleColumn = rep.infeasibleColumn;
    }
    info.summary = rep.summary();
    if (status == QpPresolveStatus::SolvedToNothing) info.summary += "  nothing left: solved by postsolve\n";
}

// Drops what an earlier solve left in r. The vectors x, y and z are not touched; finish() assigns
// them itself.
void clearSolution(QpResult& r)
{
    r.iterations = 0;
    r.certificateX.clear();
    r.certificateY.clear();
    r.certificateZ.clear();
}

} // namespace

// The work is done on a copy, so the caller's limits keep their values. The old state is saved
// before the presolve runs, and the comparison is made before the swap, while reduced still holds
// the previous problem.
bool SolverPresolve::run(const QpProblem& p, double infinity)
{
    given = p;  // into the storage of the previous run
    openLimits(given.l, infinity);
    openLimits(given.u, infinity);
    openLimits(given.lb, infinity);
    openLimits(given.ub, infinity);
    // Must be read before status is overwritten. After a run that ended infeasible or with nothing
    // left there is no earlier reduction to compare with, so the next run reports a change.
    const bool hadReduced = info.ran && status == QpPresolveStatus::Reduced;
    previousRows = presolve.rowMap();
    previousColumns = presolve.columnMap();
    status = presolve.presolve(given, next);
    // The maps are compared as well as the patterns, because different rows of the caller's
    // problem can leave a reduced problem of the same shape.
    const bool changed = !hadReduced || status != QpPresolveStatus::Reduced || previousRows != presolve.rowMap() ||
                         previousColumns != presolve.columnMap() || !samePattern(reduced.P, next.P) ||
                         !samePattern(reduced.A, next.A) || !sameLimitPattern(reduced, next, inf);
    // A change of structure counts as new values too, and spares the comparison of the arrays.
    matrixValuesChanged = changed || reduced.P.values != next.P.values || reduced.A.values != next.A.values;
    // The new problem becomes current, and the old one's storage goes to next for the following
    // run.
    std::swap(reduced, next);
    describe(presolve.report(), status, info);
    stale = false;
    return changed;
}

// Expects run() to have seen the current p. When it returns false, r has not been touched and the
// core can start from it.
bool SolverPresolve::finish(const QpProblem& p, double infinity, QpResult& r) const
{
    const size_t n = static_cast<size_t>(p.variables()), m = static_cast<size_t>(p.rows());
    if (status == QpPresolveStatus::Infeasible) {
        clearSolution(r);
        // problemMeasures reads x, y and z at full length, so zeros of the caller's sizes are set
        // before it is called.
        r.x.assign(n, 0.0);
        r.y.assign(m, 0.0);
        r.z.assign(n, 0.0);
        problemMeasures(p, infinity, r);
        r.status = QpStatus::primalInfeasible;
        return true;
    }
    QpPoint point;
    if (status == QpPresolveStatus::SolvedToNothing) {
        point = presolve.postsolve({}, {}, {});
    } else {
        if (!isEqualityQp(reduced)) return false;
        EqualityQpSolution e = solveEqualityQp(reduced);
        if (!e.solved) return false;  // the core decides (and finds a certificate)
        // Parts that the equality solution leaves shorter are filled with zeros, so postsolve gets
        // vectors of the reduced problem's full sizes.
        e.x.resize(static_cast<size_t>(reduced.variables()), 0.0);
        e.y.resize(static_cast<size_t>(reduced.rows()), 0.0);
        e.z.resize(static_cast<size_t>(reduced.variables()), 0.0);
        point = presolve.postsolve(e.x, e.y, e.z);
    }
    clearSolution(r);
    r.x = point.x;
    r.y = point.y;
    r.z = point.z;
    // Measured on the caller's p with the caller's infinity, so the residuals describe the problem
    // as it was given and not its reduction.
    problemMeasures(p, infinity, r);
    r.status = QpStatus::optimal;
    return true;
}

// Afterwards r holds the caller's vectors and point holds the reduced ones.
void SolverPresolve::postsolve(QpResult& r)
{
    presolve.postsolve(r.x, r.y, r.z, point);
    // the reduced vectors' storage goes to the next postsolve
    std::swap(r.x, point.x);
    std::swap(r.y, point.y);
    std::swap(r.z, point.z);
}

void SolverPresolve::restrict(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<double>& z, std::vector<double>& rx, std::vector<double>& ry,
                              std::vector<double>& rz) const
{
    // The maps give the original index of each kept row and column: columns (0, 3) yield rx =
    // (x[0], x[3]). The outputs must not be the input vectors, since resizing would cut off
    // entries still to be read.
    const std::vector<int>& rows = presolve.rowMap();
    const std::vector<int>& columns = presolve.columnMap();
    rx.resize(columns.size());
    rz.resize(columns.size());
    ry.resize(rows.size());
    for (size_t k = 0; k < columns.size(); ++k) {
        rx[k] = x[static_cast<size_t>(columns[k])];
        rz[k] = z[static_cast<size_t>(columns[k])];
    }
    for (size_t k = 0; k < rows.size(); ++k) ry[k] = y[static_cast<size_t>(rows[k])];
}

// Both triangles are filled in because the test works on the full matrix. Dividing by the positive
// scale leaves the signs of the eigenvalues alone but sets their size, as in the form's Q.
bool convexHessian(const CscMatrix& P, double objectiveScale)
{
    std::vector<int> ri, ci;
    std::vector<double> v;
    for (int j = 0; j < P.cols; ++j)
        for (int e = P.colStart[static_cast<size_t>(j)]; e < P.colStart[static_cast<size_t>(j) + 1]; ++e) {
            const int i = P.rowIndex[static_cast<size_t>(e)];
            const double a = P.values[static_cast<size_t>(e)] / objectiveScale;
            ri.push_back(i);
            ci.push_back(j);
            v.push_back(a);
            if (i != j) {
                ri.push_back(j);
                ci.push_back(i);
                v.push_back(a);
            }
        }
    // A Hessian without stored entries is zero and therefore convex; no empty matrix has to be
    // built.
    if (v.empty()) return true;
    const SparseMatrix<double> Q =
        SparseMatrix<double>::fromTriplets(P.rows, P.cols, static_cast<int>(v.size()), ri.data(), ci.data(), v.data());
    return positiveSemidefinite(Q);
}

} // namespace qp
} // namespace QoMathLA
