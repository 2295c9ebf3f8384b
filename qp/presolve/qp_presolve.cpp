// The presolve driver: checks the problem, runs the rules pass after pass,
// and builds the reduced problem and the report.
#include <chrono>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "qp/presolve/presolve_work.h"

namespace QoMathLA {

// Runs a presolve from raw input to reduced problem: it validates the data, loads the working
// copy, closes or rejects crossing bounds, and then repeats the enabled rules until nothing
// changes or the pass limit is reached. The rules communicate only through the shared working
// copy, where one rule's removal can open the way for another, and through its infeasible flag,
// which stops the run. The recorded steps, index maps and a copy of the input stay in the
// QpPresolve object, because postsolve needs them to lead a reduced solution back. Rows and memos
// are reused when the matrices have not changed.
const char* presolveRuleName(PresolveRule rule)
{
    switch (rule) {
    case PresolveRule::EmptyRow: return "empty row";
    case PresolveRule::EmptyColumn: return "empty column";
    case PresolveRule::FixedColumn: return "fixed column";
    case PresolveRule::SingletonRow: return "singleton row";
    case PresolveRule::RedundantRow: return "redundant row";
    case PresolveRule::ForcingRow: return "forcing row";
    case PresolveRule::DuplicateRow: return "duplicate row";
    case PresolveRule::DependentRow: return "dependent equality row";
    case PresolveRule::FreeColumnSingleton: return "free column singleton";
    case PresolveRule::BoundsCheck: return "bounds check";
    }
    return "?";
}

namespace {

// Any failed check throws at once. The name goes into the message to tell A from P.
void checkMatrix(const CscMatrix& M, int rows, int cols, const char* name)
{
    auto fail = [name](const std::string& what) {
        throw std::invalid_argument(std::string("QpPresolve: ") + name + " " + what);
    };
    if (M.rows != rows || M.cols != cols) fail("has the wrong size");
    if (static_cast<int>(M.colStart.size()) != cols + 1 || M.colStart[0] != 0) fail("has a bad column start");
    const int nz = M.colStart[cols];
    if (static_cast<int>(M.rowIndex.size()) < nz || static_cast<int>(M.values.size()) < nz)
        fail("has fewer entries than its column starts say");
    for (int j = 0; j < cols; ++j) {
        if (M.colStart[j + 1] < M.colStart[j]) fail("has decreasing column starts");
        for (int k = M.colStart[j]; k < M.colStart[j + 1]; ++k) {
            const int i = M.rowIndex[k];
            // Indices must increase strictly, so 2, 2 in one column is rejected as well as 3, 2.
            // The lookup of single entries in postsolve is a binary search and relies on this
            // order.
            if (i < 0 || i >= rows || (k > M.colStart[j] && i <= M.rowIndex[k - 1]))
                fail("has row indices out of range or not increasing in column " + std::to_string(j));
            if (!std::isfinite(M.values[k]))
                fail("has a non-finite entry at (" + std::to_string(i) + ", " + std::to_string(j) + ")");
        }
    }
}

// The dimensions are taken from A, and P and the vectors are measured against them. P must be
// upper triangular because Work::assign mirrors each off-diagonal entry; with both triangles
// stored, they would count twice.
void checkProblem(const QpProblem& p)
{
    const int m = p.A.rows, n = p.A.cols;
    checkMatrix(p.A, m, n, "A");
    checkMatrix(p.P, n, n, "P");
    for (int j = 0; j < n; ++j)
        for (int k = p.P.colStart[j]; k < p.P.colStart[j + 1]; ++k)
            if (p.P.rowIndex[k] > j) throw std::invalid_argument("QpPresolve: P holds an entry below the diagonal");
    if (static_cast<int>(p.q.size()) != n || static_cast<int>(p.lb.size()) != n ||
        static_cast<int>(p.ub.size()) != n || static_cast<int>(p.l.size()) != m ||
        static_cast<int>(p.u.size()) != m)
        throw std::invalid_argument("QpPresolve: q, l, u, lb or ub has the wrong length");
    if (!std::isfinite(p.c0)) throw std::invalid_argument("QpPresolve: c0 is not finite");
    for (int j = 0; j < n; ++j) {
        if (!std::isfinite(p.q[j])) throw std::invalid_argument("QpPresolve: q[" + std::to_string(j) + "] is not finite");
        // Infinite bounds are legitimate and mean that there is none on that side. NaN has to be
        // stopped here, since every comparison with it is false and the crossing test would let it
        // through.
        if (std::isnan(p.lb[j]) || std::isnan(p.ub[j]))
            throw std::invalid_argument("QpPresolve: a bound of column " + std::to_string(j) + " is NaN");
    }
    for (int i = 0; i < m; ++i)
        if (std::isnan(p.l[i]) || std::isnan(p.u[i]))
            throw std::invalid_argument("QpPresolve: a side of row " + std::to_string(i) + " is NaN");
}

} // namespace

PresolveWorkHolder::PresolveWorkHolder() = default;
// Copying a holder takes nothing over: the working copy is only scratch, refilled by each run, so
// the new holder makes its own on first use. Assignment likewise keeps the target's own storage.
PresolveWorkHolder::PresolveWorkHolder(const PresolveWorkHolder&) {}
PresolveWorkHolder& PresolveWorkHolder::operator=(const PresolveWorkHolder&) { return *this; }
PresolveWorkHolder::~PresolveWorkHolder() = default;

presolve::Work& PresolveWorkHolder::work()
{
    if (!work_) work_.reset(new presolve::Work);
    return *work_;
}

std::string QpPresolveReport::summary() const
{
    std::ostringstream s;
    s << "Presolve: " << originalRows << " rows, " << originalColumns << " columns -> " << reducedRows
      << " rows, " << reducedColumns << " columns in " << passes << " passes, " << seconds << " s\n";
    // The loop index is cast to the rule, just as the counters are indexed by the rule's value, so
    // presolveRuleCount must cover all the rules that remove something.
    for (int r = 0; r < presolveRuleCount; ++r)
        if (rowsRemoved[r] || columnsRemoved[r])
            s << "  " << presolveRuleName(static_cast<PresolveRule>(r)) << ": " << rowsRemoved[r] << " rows, "
              << columnsRemoved[r] << " columns\n";
    if (boundsTightened) s << "  bounds tightened: " << boundsTightened << "\n";
    if (sidesDropped) s << "  row sides found implied: " << sidesDropped << "\n";
    if (!finding.empty())
        s << "  infeasible (" << presolveRuleName(infeasibleRule) << "): " << finding << "\n";
    return s.str();
}

QpPresolveResult QpPresolve::presolve(const QpProblem& problem)
{
    QpPresolveResult result;
    result.status = presolve(problem, result.reduced);
    return result;
}

QpPresolveStatus QpPresolve::presolve(const QpProblem& problem, QpProblem& reduced)
{
    const auto start = std::chrono::steady_clock::now();
    // Comes before any member is touched, so input that is rejected leaves the previous presolve
    // and its postsolve data as they were.
    checkProblem(problem);
    // what was found about duplicate rows holds only for the same A, the
    // rows of postsolve only for the same P and A
    auto same = [](const CscMatrix& a, const CscMatrix& b) {
        return a.rows == b.rows && a.cols == b.cols && a.colStart == b.colStart && a.rowIndex == b.rowIndex &&
               a.values == b.values;
    };
    // Has to be compared before original_ is overwritten below, or both would be trivially equal.
    const bool sameA = same(original_.A, problem.A), sameP = same(original_.P, problem.P);
    if (!sameA) duplicateMemo_.none.clear();
    // The presolvedOnce_ test matters for a first problem that equals the default original_: the
    // matrices would match although rows_ was never built.
    const bool rowsValid = presolvedOnce_ && sameA && sameP;
    original_ = problem;
    if (!rowsValid) rows_.build(original_);
    presolvedOnce_ = true;
    report_ = QpPresolveReport();
    report_.originalRows = problem.rows();
    report_.originalColumns = problem.variables();
    presolve::Work& w = work_.work();
    w.assign(problem);
    // Set after assign, which clears the report pointer.
    w.report = &report_;
    w.dependentMemo = &dependentMemo_;
    w.duplicateMemo = &duplicateMemo_;
    w.tol = settings_.feasibilityTolerance;

    // Crossing bounds or sides in the data itself; a crossing within the
    // tolerance is closed at the lower value.
    for (int j = 0; j < w.n && !w.infeasible; ++j) {
        if (!(w.lb[j] > w.ub[j])) continue;
        // The tolerance grows with the size of the bounds. With tol = 1e-9, a lower bound of
        // 1000.0000005 over an upper bound of 1000 crosses by 5e-7, less than about 1e-6, so both
        // become 1000 and the column counts as fixed.
        if (w.lb[j] > w.ub[j] + w.tolerance(std::max(std::fabs(w.lb[j]), std::fabs(w.ub[j]))))
            w.setInfeasible(PresolveRule::BoundsCheck, -1, j,
                            "column " + std::to_string(j) + " has a lower bound above its upper bound");
        else w.lb[j] = w.ub[j];
    }
    for (int i = 0; i < w.m && !w.infeasible; ++i) {
        if (!(w.l[i] > w.u[i])) continue;
        if (w.l[i] > w.u[i] + w.tolerance(std::max(std::fabs(w.l[i]), std::fabs(w.u[i]))))
            w.setInfeasible(PresolveRule::BoundsCheck, i, -1,
                            "row " + std::to_string(i) + " has a lower side above its upper side");
        else w.l[i] = w.u[i];
    }

    const QpPresolveSettings& on = settings_;
    // The factorization runs once the cheap rules have settled, and again
    // only when they changed the problem since.
    const bool dependents = on.on(PresolveRule::DependentRow);
    bool changedSinceDependents = true;
    // At least one pass runs, even with maxPasses at zero or below.
    for (int pass = 0; pass < std::max(1, on.maxPasses) && !w.infeasible; ++pass) {
        ++report_.passes;
        bool changed = false;
        // The |= does not short-circuit, so a rule still runs when an earlier one in the pass has
        // already changed something.
        if (on.on(PresolveRule::EmptyRow)) changed |= presolve::emptyRows(w);
        if (!w.infeasible && on.on(PresolveRule::FixedColumn)) changed |= presolve::fixedColumns(w);
        if (!w.infeasible && on.on(PresolveRule::SingletonRow)) changed |= presolve::singletonRows(w);
        // Repeated because singleton rows can fix columns: 2 x = 6 sets both bounds to 3, and the
        // column can go in the same pass.
        if (!w.infeasible && on.on(PresolveRule::FixedColumn)) changed |= presolve::fixedColumns(w);
        if (!w.infeasible && (on.on(PresolveRule::RedundantRow) || on.on(PresolveRule::ForcingRow)))
            changed |= presolve::activityRows(w, on.on(PresolveRule::RedundantRow), on.on(PresolveRule::ForcingRow));
        if (!w.infeasible && on.on(PresolveRule::FixedColumn)) changed |= presolve::fixedColumns(w);
        if (!w.infeasible && on.on(PresolveRule::DuplicateRow)) changed |= presolve::duplicateRows(w);
        if (!w.infeasible && on.on(PresolveRule::FreeColumnSingleton)) changed |= presolve::freeColumnSingletons(w);
        // Follows the rules that remove rows, as a column may have lost its last entry to them;
        // emptyRows then picks up rows emptied during this pass.
        if (!w.infeasible && on.on(PresolveRule::EmptyColumn)) changed |= presolve::emptyColumns(w);
        if (!w.infeasible && on.on(PresolveRule::EmptyRow)) changed |= presolve::emptyRows(w);
        changedSinceDependents |= changed;
        if (!changed && !w.infeasible && dependents && changedSinceDependents) {
            // Cleared before the call, so that rows removed by the factorization do not by
            // themselves cause another one. They do set changed, which gives the cheap rules a
            // further pass.
            changedSinceDependents = false;
            changed = presolve::dependentRows(w);
        }
        if (!changed) break;
    }
    // Reached with the flag still set when the pass limit ended the loop while the cheap rules
    // were still changing things, for example with maxPasses = 1 and a first pass that removed a
    // row.
    if (!w.infeasible && dependents && changedSinceDependents) presolve::dependentRows(w);

    QpPresolveStatus status;
    // swapped, so that both keep their storage for the next run
    steps_.swap(w.steps);
    forcedColumns_.swap(w.forcedColumns);
    if (w.infeasible) {
        status = QpPresolveStatus::Infeasible;
        rowMap_.clear();
        columnMap_.clear();
        reduced = QpProblem();
    } else {
        presolve::reducedProblem(w, rowMap_, columnMap_, reduced);
        // A problem without columns but with rows left still counts as Reduced.
        status = reduced.variables() == 0 && reduced.rows() == 0 ? QpPresolveStatus::SolvedToNothing
                                                                  : QpPresolveStatus::Reduced;
    }
    report_.reducedRows = static_cast<int>(rowMap_.size());
    report_.reducedColumns = static_cast<int>(columnMap_.size());
    // After an infeasible run postsolve throws, as there is no reduced solution to map back.
    presolved_ = !w.infeasible;
    report_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status;
}

} // namespace QoMathLA
