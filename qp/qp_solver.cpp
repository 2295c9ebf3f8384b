// QpSolver: setup, updates and solves around the interior-point core.
#include "qp/QpSolver.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "kernels/sparse_kernels.h"
#include "qp/ip_core.h"
#include "qp/newton_solver.h"
#include "qp/qp_solver_check.h"
#include "qp/qp_solver_form.h"
#include "qp/qp_solver_presolve.h"
#include "qp/report.h"

namespace QoMathLA {

using Clock = std::chrono::steady_clock;

// Keeps a quadratic program, its scaled form and the Newton system alive between solves, so that a
// changed problem repeats only the work it needs. setup checks and builds everything; the update
// methods check their argument, store it in the problem and raise stale flags; solve acts on those
// flags, runs the core and maps its iterate back to the caller's variables and multipliers.
// Updates of problem data, warm starts and solves need a prior setup and throw std::logic_error
// without it. A good solution is kept as the start of a later warm-started solve.
const char* qpStatusName(QpStatus status)
{
    switch (status) {
    case QpStatus::optimal: return "optimal";
    case QpStatus::optimalInaccurate: return "optimal_inaccurate";
    case QpStatus::primalInfeasible: return "primal_infeasible";
    case QpStatus::dualInfeasible: return "dual_infeasible";
    case QpStatus::iterationLimit: return "iteration_limit";
    case QpStatus::timeLimit: return "time_limit";
    case QpStatus::numericalFailure: return "numerical_failure";
    }
    // Reached only by a value outside the cases above, for example one cast from an integer.
    return "unknown";
}

// The whole state of a solver, held by value so that copying a solver copies the analysis, the
// start and the last result with it. Pointers inside the settings, such as the log stream, are
// shared between the copies and must outlive them all.
struct QpSolver::Impl {
    QpProblem problem;
    QpSettings settings;
    bool isSetup = false;
    qp::LimitPattern pattern;
    qp::QpForm form;
    qp::NewtonSolver newton;
    // Outranks valuesStale: a rebuild takes in the new values as well, so solve clears both flags
    // together.
    bool structureStale = false;  // the finite sides changed: new form, new analysis
    bool valuesStale = false;     // P or A values changed: new values, same analysis
    bool haveStart = false;
    // Always in the dimensions of the caller's problem, also under presolve; makeWarmStart
    // restricts them to the reduced one.
    std::vector<double> startX, startY, startZ;
    QpResult result;
    qp::SolverPresolve pre;   // pre.on: the core works on pre.reduced
    qp::CoreWorkspace workspace;  // the core's vectors, kept from solve to solve
    qp::CoreOutcome outcome;
    qp::MeasureScratch measureScratch;
    bool scaleStale = false;  // P changed under presolve: the scale of the reduced problem anew

    // Returns a reference into this object, so the choice between the two problems must be made
    // anew after pre has run again.
    const QpProblem& coreProblem() const { return pre.on ? pre.reduced : problem; }
    // An update: the presolve runs again at the next solve.
    void changed()
    {
        if (pre.on) pre.stale = true;
    }

    void buildNewtonSystem()
    {
        // Reads the matrices of form, so the form must have been built first.
        newton = qp::NewtonSolver(form.Q, form.C, form.Ct, form.meq);
        try {
            newton.analyse();
        } catch (...) {
            // a structurally singular system: the first solve reports it
        }
    }

    // The start of a warm-started solve, and what it is made from (kept
    // for their storage).
    qp::QpIterate warm;
    Vector<double> warmCw;
    std::vector<double> restrictedX, restrictedY, restrictedZ;
    void makeWarmStart();
    void checkSetup(const char* where) const
    {
        // A wrong order of calls is a logic_error, unlike the invalid_argument thrown for bad
        // data.
        if (!isSetup) throw std::logic_error(std::string("QpSolver ") + where + ": setup has not been called");
    }
};

namespace {

// The context must be the std::ostream pointer that solve pairs with this writer.
void writeToStream(const char* text, void* context) { *static_cast<std::ostream*>(context) << text; }
void writeToStandardOutput(const char* text, void*) { std::fputs(text, stdout); }

void checkSettings(const QpSettings& s, const char* where)
{
    if (s.maxIterations < 0) qp::refuseArgument(where, "settings.maxIterations", "negative");
    // Negated so that NaN, for which the comparison is false, is refused too; the tests with > 0
    // below work the same way. A limit of zero is accepted.
    if (!(s.timeLimit >= 0)) qp::refuseArgument(where, "settings.timeLimit", "negative or NaN");
    const double tolerances[] = {s.relativeMuTolDesired, s.primalInfeasibilityTolDesired,
                                 s.dualInfeasibilityTolDesired, s.relativeMuTolRequired,
                                 s.primalInfeasibilityTolRequired, s.dualInfeasibilityTolRequired};
    for (double t : tolerances)
        if (!(t > 0)) qp::refuseArgument(where, "settings tolerances", "must be positive");
    if (!(s.infinity > 0)) qp::refuseArgument(where, "settings.infinity", "must be positive");
}

} // namespace

// The next warm start begins at a solution, not at a failed run's point.
static void keepWarmStart(QpSolver::Impl& s)
{
    const QpResult& r = s.result;
    // After any other status the previous start stays in place, including one given through
    // setWarmStart.
    if (r.status == QpStatus::optimal || r.status == QpStatus::optimalInaccurate) {
        s.startX = r.x;
        s.startY = r.y;
        s.startZ = r.z;
        s.haveStart = true;
    }
}

// The presolve once more on the updated problem; the core's form follows
// the reduced problem's structure.
static void presolveAgain(QpSolver::Impl& s)
{
    // The result tells whether the reduced problem's structure differs from the one the form was
    // built for.
    const bool changed = s.pre.run(s.problem, s.settings.infinity);
    // No reduced problem is left for the core. Marking the structure stale forces a complete build
    // if a later update brings one back; scaleStale stays as it is until then.
    if (s.pre.status != QpPresolveStatus::Reduced) {
        s.structureStale = true;
        return;
    }
    // Must be set before solve refreshes the form, because solve reuses form.objectiveScale and
    // does not compute it.
    if (changed || s.scaleStale) s.form.objectiveScale = qp::objectiveScale(s.pre.reduced);
    s.scaleStale = false;
    // new values of P or A take a new factorization analysis; new costs and
    // limits only new vectors
    if (changed) s.structureStale = true;
    else if (s.pre.matrixValuesChanged) s.valuesStale = true;
}

// The problem as given, without presolve, into s.result (iterations added):
// its certificates are the caller's problem's.
static void solveAsGiven(QpSolver::Impl& s)
{
    QpSettings plain = s.settings;
    plain.presolve = false;
    plain.printLevel = 0;
    plain.observer = nullptr;
    // The copy starts cold and silent: no start point, no log output and no observer calls.
    plain.warmStart = false;
    QpSolver again;
    again.setup(s.problem, plain);
    // Refers to storage inside the local solver, so the result has to be copied before this
    // function returns.
    const QpResult& a = again.solve();
    // The assignment below replaces the whole result, so what belongs to the outer solver is saved
    // first and put back afterwards.
    const QpPresolveInfo info = s.result.presolve;
    const int iterations = s.result.iterations;
    const double setupSeconds = s.result.setupSeconds;
    s.result = a;
    s.result.presolve = info;
    // Counts both runs: 12 iterations on the reduced problem and 9 on the given one are reported
    // as 21.
    s.result.iterations += iterations;
    s.result.setupSeconds = setupSeconds;
}

QpSolver::QpSolver() : impl(new Impl) {}
// A deep copy: later updates or solves of one solver do not reach the other.
QpSolver::QpSolver(const QpSolver& other) : impl(new Impl(*other.impl)) {}
QpSolver& QpSolver::operator=(const QpSolver& other)
{
    // The new Impl is complete before the old one is released, so a copy that throws leaves this
    // solver as it was.
    if (this != &other) impl.reset(new Impl(*other.impl));
    return *this;
}
// Defined here because destroying Impl needs its full definition, which only this file has.
QpSolver::~QpSolver() = default;

// Replaces everything from an earlier setup, including the start point and the last result. A
// refused argument throws before the final assignment and leaves the earlier state usable.
void QpSolver::setup(const QpProblem& p, const QpSettings& settings)
{
    const auto start = Clock::now();
    const char* const where = "setup";
    checkSettings(settings, "setup");
    const int n = p.A.cols, m = p.A.rows;
    // Comes first because n and m are converted to size_t below, where a negative value would
    // become huge. Zero rows are allowed, zero columns are not.
    if (n < 0 || m < 0) qp::refuseArgument(where, "A", "negative dimension");
    if (n == 0) qp::refuseArgument(where, "A", "no variables (A must have a column per variable)");
    qp::checkMatrix(p.P, n, n, true, where, "P");
    qp::checkMatrix(p.A, m, n, false, where, "A");
    qp::checkFinite(p.q, static_cast<size_t>(n), where, "q");
    if (!std::isfinite(p.c0)) qp::refuseArgument(where, "c0", "not finite");
    qp::checkLimits(p.l, p.u, static_cast<size_t>(m), settings.infinity, where, "l", "u");
    qp::checkLimits(p.lb, p.ub, static_cast<size_t>(n), settings.infinity, where, "lb", "ub");

    // Everything is built aside and committed only when the objective has
    // passed the convexity test.
    Impl fresh;
    fresh.problem = p;
    fresh.settings = settings;
    if (settings.presolve) {
        // Under presolve the caller's own P is tested, before the reduction. Without presolve the
        // test waits for the scaled Q of the form.
        if (!qp::convexHessian(p.P, qp::objectiveScale(p)))
            qp::refuseArgument(where, "P", "not positive semidefinite: the objective is not convex");
        fresh.pre.on = true;
        fresh.pre.run(p, settings.infinity);
        fresh.result.presolve = fresh.pre.info;
    }
    // Refers into fresh, so it must not be used after the move at the end.
    const QpProblem& core = fresh.coreProblem();
    // The presolve may settle the problem alone; then there is no form to build, and solve gets
    // its answer from pre.finish.
    if (!fresh.pre.on || fresh.pre.status == QpPresolveStatus::Reduced) {
        fresh.pattern = qp::limitPattern(core, settings.infinity);
        qp::buildForm(core, fresh.pattern, qp::objectiveScale(core), fresh.form);
        if (!fresh.pre.on && !qp::positiveSemidefinite(fresh.form.Q))
            qp::refuseArgument(where, "P", "not positive semidefinite: the objective is not convex");
        fresh.buildNewtonSystem();
    } else {
        fresh.structureStale = true;  // nothing for the core yet
    }
    fresh.isSetup = true;
    fresh.result.setupSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    *impl = std::move(fresh);
}

// Raises no stale flag of the form, because solve refills the vectors every time; only the
// presolve has to be told.
void QpSolver::updateLinearCost(const std::vector<double>& q, double c0)
{
    impl->checkSetup("updateLinearCost");
    qp::checkFinite(q, impl->problem.q.size(), "updateLinearCost", "q");
    if (!std::isfinite(c0)) qp::refuseArgument("updateLinearCost", "c0", "not finite");
    impl->problem.q = q;
    impl->problem.c0 = c0;
    impl->changed();
}

void QpSolver::updateLinearCost(const std::vector<double>& q) { updateLinearCost(q, impl->problem.c0); }

void QpSolver::updateRowBounds(const std::vector<double>& l, const std::vector<double>& u)
{
    impl->checkSetup("updateRowBounds");
    qp::checkLimits(l, u, impl->problem.l.size(), impl->settings.infinity, "updateRowBounds", "l", "u");
    impl->problem.l = l;
    impl->problem.u = u;
    impl->changed();
    // Moving an upper limit from 5 to 7 changes only vectors, but moving it from 5 to infinity
    // changes which sides are finite and so needs a new form. Under presolve this is decided when
    // the presolve runs again.
    if (!impl->pre.on && !qp::hasLimitPattern(impl->problem, impl->settings.infinity, impl->pattern))
        impl->structureStale = true;
}

void QpSolver::updateVariableBounds(const std::vector<double>& lb, const std::vector<double>& ub)
{
    impl->checkSetup("updateVariableBounds");
    qp::checkLimits(lb, ub, impl->problem.lb.size(), impl->settings.infinity, "updateVariableBounds",
                    "lb", "ub");
    impl->problem.lb = lb;
    impl->problem.ub = ub;
    impl->changed();
    // The same rule as for the row limits: only a change in which sides are finite asks for a new
    // form.
    if (!impl->pre.on && !qp::hasLimitPattern(impl->problem, impl->settings.infinity, impl->pattern))
        impl->structureStale = true;
}

// Takes the values in the order of the P given to setup. A Hessian that fails the convexity test
// throws before the stored problem or form is touched.
void QpSolver::updateHessianValues(const std::vector<double>& values)
{
    impl->checkSetup("updateHessianValues");
    qp::checkFinite(values, impl->problem.P.values.size(), "updateHessianValues", "P values");
    // The convexity test runs on the new values before they are taken.
    QpProblem trial;
    trial.P = impl->problem.P;
    trial.P.values = values;
    trial.q = impl->problem.q;
    qp::QpForm f;
    f.objectiveScale = qp::objectiveScale(trial);
    if (impl->pre.on) {
        if (!qp::convexHessian(trial.P, f.objectiveScale))
            qp::refuseArgument("updateHessianValues", "P", "not positive semidefinite: the objective is not convex");
        impl->problem.P.values = values;
        // The scale belongs to the reduced problem, which does not exist until the presolve has
        // run again, so only a mark is left here.
        impl->scaleStale = true;
        impl->changed();
        return;
    }
    {
        // Works on a copy, so the form keeps its old values if the test fails.
        SparseMatrix<double> Q(impl->form.Q, true);
        double* v = Q.getValueData();
        // sourceQ[k] is the position in P's values that entry k of the form's Q comes from. With
        // an objective scale of 4, a value of 8 is tested as 2.
        for (size_t k = 0; k < impl->form.sourceQ.size(); ++k)
            v[k] = values[static_cast<size_t>(impl->form.sourceQ[k])] / f.objectiveScale;
        if (!qp::positiveSemidefinite(Q))
            qp::refuseArgument("updateHessianValues", "P", "not positive semidefinite: the objective is not convex");
    }
    impl->problem.P.values = values;
    // The new scale must be in place before the next solve, which divides the refilled values by
    // it.
    impl->form.objectiveScale = f.objectiveScale;
    impl->valuesStale = true;
}

// Needs no convexity test, since A has no part in the objective. The new values reach the form at
// the next solve.
void QpSolver::updateConstraintValues(const std::vector<double>& values)
{
    impl->checkSetup("updateConstraintValues");
    qp::checkFinite(values, impl->problem.A.values.size(), "updateConstraintValues", "A values");
    impl->problem.A.values = values;
    impl->valuesStale = true;
    impl->changed();
}

void QpSolver::updateHessian(const CscMatrix& P)
{
    impl->checkSetup("updateHessian");
    // Equal patterns guarantee that the k-th value belongs to the same entry in both matrices, so
    // passing on the bare values is enough.
    qp::checkSamePattern(P, impl->problem.P, "updateHessian", "P");
    updateHessianValues(P.values);
}

void QpSolver::updateConstraints(const CscMatrix& A)
{
    impl->checkSetup("updateConstraints");
    qp::checkSamePattern(A, impl->problem.A, "updateConstraints", "A");
    updateConstraintValues(A.values);
}

// x and z have one entry per variable, y one per row. The point is only stored: solve uses it if
// settings.warmStart is on, and the next successful solve overwrites it.
void QpSolver::setWarmStart(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<double>& z)
{
    impl->checkSetup("setWarmStart");
    qp::checkFinite(x, impl->problem.q.size(), "setWarmStart", "x");
    qp::checkFinite(y, impl->problem.l.size(), "setWarmStart", "y");
    qp::checkFinite(z, impl->problem.q.size(), "setWarmStart", "z");
    impl->startX = x;
    impl->startY = y;
    impl->startZ = z;
    impl->haveStart = true;
}

void QpSolver::updateSettings(const QpSettings& settings)
{
    checkSettings(settings, "updateSettings");
    // The limit pattern and the presolve state were made with these two settings, so they keep
    // their values until the next setup, whatever the caller passes.
    const double infinity = impl->settings.infinity;
    const bool presolve = impl->settings.presolve;
    impl->settings = settings;
    impl->settings.infinity = infinity;
    impl->settings.presolve = presolve;
}

// The form's iterate at a given point: w = x; slacks and inequality
// multipliers from the point, kept off the boundary by a margin.
void QpSolver::Impl::makeWarmStart()
{
    constexpr double margin = 1e-3;  // scaled units; chosen on the MPC benchmark
    const int n = form.C.cols, m = form.C.rows, meq = form.meq;
    if (pre.on) pre.restrict(this->startX, this->startY, this->startZ, restrictedX, restrictedY, restrictedZ);
    const std::vector<double>& startX = pre.on ? restrictedX : this->startX;
    const std::vector<double>& startY = pre.on ? restrictedY : this->startY;
    const std::vector<double>& startZ = pre.on ? restrictedZ : this->startZ;
    // Storage is renewed only when the dimensions have changed, so repeated solves of one
    // structure do not allocate here.
    if (warm.w.getSize() != n || warm.t.getSize() != m - meq || warm.lam.getSize() != m) warm = qp::QpIterate(n, m, meq);
    qp::QpIterate& it = warm;
    for (int j = 0; j < n; ++j) it.w[j] = startX[static_cast<size_t>(j)];
    if (warmCw.getSize() != m) warmCw = Vector<double>(m);
    if (m > 0 && form.C.index.data)
        SMDVX(form.C.values.data, form.C.index.data, it.w.getData(), &it.w.stride, warmCw.getData());
    const Vector<double>& Cw = warmCw;
    // Brings the caller's multipliers to the core's scaling. With a constraint scale of 2000 and
    // an objective scale of 4 the factor is 500, and a multiplier of 0.01 becomes 5.
    const double scale = qp::QpForm::constraintScale / form.objectiveScale;
    for (int k = 0; k < m; ++k) {
        const qp::FormRow& r = form.rows[static_cast<size_t>(k)];
        // Stays 0 for a form row that is neither of the two kinds tested below.
        double mult = 0.0;
        if (r.kind == qp::FormRow::row) mult = r.sign * startY[static_cast<size_t>(r.index)] * scale;
        if (r.kind == qp::FormRow::bound) mult = r.sign * startZ[static_cast<size_t>(r.index)] * scale;
        if (k < meq) {
            // Equality rows come first in the form; their multipliers may have either sign and
            // take no margin.
            it.lam[k] = mult;
        } else {
            // An interior-point start needs strictly positive slacks and inequality multipliers.
            // At an inactive row a multiplier of 0 becomes 0.001, and at a violated one a slack of
            // -0.2 becomes 0.001.
            it.lam[k] = std::max(mult, margin);
            it.t[k - meq] = std::max(form.d[k] - Cw[k], margin);
        }
    }
}

// Returns a reference to the stored result, which the next solve overwrites.
const QpResult& QpSolver::solve()
{
    impl->checkSetup("solve");
    Impl& s = *impl;
    const auto start = Clock::now();
    QpResult& r = s.result;

    qp::LogWriter writer = nullptr;
    void* writerContext = nullptr;
    // A callback takes precedence over a stream. Standard output is used only if neither of them
    // nor a log file is given.
    if (s.settings.printLevel != 0) {
        if (s.settings.logCallback) {
            writer = s.settings.logCallback;
            writerContext = s.settings.logContext;
        } else if (s.settings.logStream) {
            writer = writeToStream;
            writerContext = s.settings.logStream;
        } else if (s.settings.logFile.empty()) {
            writer = writeToStandardOutput;
        }
    }
    const int level = s.settings.printLevel < 0 ? -s.settings.printLevel : s.settings.printLevel;
    qp::QpReport report(level, writer, writerContext, s.settings.logFile);

    if (s.pre.on) {
        // Must precede the stale tests below, because it can raise those flags itself.
        if (s.pre.stale) presolveAgain(s);
        r.presolve = s.pre.info;
        report.text(s.pre.info.summary);
        // True when the presolve alone has produced the result, so that the core is not needed.
        if (s.pre.finish(s.problem, s.settings.infinity, r)) {
            if (r.status == QpStatus::primalInfeasible)
                report.text("Primal infeasible (found by the presolve): " + s.pre.info.finding + "\n");
            else
                report.text("Solved without iterations (presolve and postsolve, equality rows by one KKT solve)\n");
            keepWarmStart(s);
            r.solveSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            return r;
        }
    }
    const QpProblem& cp = s.coreProblem();
    if (s.structureStale) {
        s.pattern = qp::limitPattern(cp, s.settings.infinity);
        // The scale is passed back in as it stands: setup, presolveAgain or updateHessianValues
        // has already set it.
        qp::buildForm(cp, s.pattern, s.form.objectiveScale, s.form);
        s.buildNewtonSystem();
        s.structureStale = s.valuesStale = false;
    } else if (s.valuesStale) {
        qp::fillMatrixValues(cp, s.form);
        // Gives the Newton solver the new numbers and keeps its analysis, which is valid as long
        // as the structure is.
        s.newton.updateValues(s.form.Q, s.form.C, s.form.Ct);
        s.valuesStale = false;
    }
    qp::fillVectorValues(cp, s.form);

    qp::CoreSettings core;
    core.maxIterations = s.settings.maxIterations;
    core.timeLimit = s.settings.timeLimit;
    core.relativeMuTolDesired = s.settings.relativeMuTolDesired;
    core.primalInfeasibilityTolDesired = s.settings.primalInfeasibilityTolDesired;
    core.dualInfeasibilityTolDesired = s.settings.dualInfeasibilityTolDesired;
    core.relativeMuTolRequired = s.settings.relativeMuTolRequired;
    core.primalInfeasibilityTolRequired = s.settings.primalInfeasibilityTolRequired;
    core.dualInfeasibilityTolRequired = s.settings.dualInfeasibilityTolRequired;
    if (s.settings.observer) {
        core.observer = s.settings.observer;
        core.observerContext = s.settings.observerContext;
    }

    const bool useStart = s.settings.warmStart && s.haveStart;
    // Has to follow the refresh of the form, since it reads the current C, d and scale.
    if (useStart) s.makeWarmStart();

    const qp::CoreProblem problem{s.form.Q, s.form.c, s.form.C, s.form.Ct, s.form.d, s.form.meq};
    qp::CoreOutcome& outcome = s.outcome;
    qp::runCore(problem, core, s.newton, useStart ? &s.warm : nullptr, false, report, outcome, &s.workspace);
    report.timings();

    const int n = cp.variables(), m = cp.rows();
    const qp::QpIterate& best = outcome.best.iterate;
    r.x.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) r.x[static_cast<size_t>(j)] = best.w[j];
    // Gives multipliers of the problem the core worked on; under presolve the next step extends
    // them to the caller's.
    qp::problemMultipliers(s.form, best.lam, m, n, r.y, r.z);
    if (s.pre.on) s.pre.postsolve(r);
    // Measured against the caller's problem, hence only after the postsolve has restored its
    // dimensions.
    qp::problemMeasures(s.problem, s.settings.infinity, r, s.measureScratch);
    r.iterations = outcome.iterations;
    // Removes certificates of an earlier solve, so that only one established in this run is left
    // in the result.
    r.certificateX.clear();
    r.certificateY.clear();
    r.certificateZ.clear();

    // A certificate of the reduced problem does not serve the caller's, so that case is solved
    // again. Otherwise an infeasible status is reported only if the certificate holds for the
    // problem, and is a numerical failure if not. Stop codes are looked at before outcome.status,
    // which only decides between the remaining outcomes.
    if (s.pre.on && (outcome.stopCode == qp::stopPrimalInfeasible || outcome.stopCode == qp::stopDualInfeasible)) {
        report.text("The reduced problem is infeasible or unbounded: solved again as given, without presolve, "
                    "for a certificate of the problem itself\n");
        solveAsGiven(s);
    } else if (outcome.stopCode == qp::stopPrimalInfeasible)
        r.status = qp::primalCertificate(s.problem, s.form, outcome.certificate, s.settings.infinity, r)
                       ? QpStatus::primalInfeasible
                       : QpStatus::numericalFailure;
    else if (outcome.stopCode == qp::stopDualInfeasible)
        r.status = qp::dualCertificate(s.problem, outcome.certificate, s.settings.infinity, r)
                       ? QpStatus::dualInfeasible
                       : QpStatus::numericalFailure;
    else if (outcome.stopCode == qp::stopTimeLimit)
        r.status = QpStatus::timeLimit;
    else if (outcome.status == 1)
        r.status = QpStatus::iterationLimit;
    else if (outcome.status == 0)
        r.status = QpStatus::optimal;
    else if (outcome.status == -1)
        r.status = QpStatus::optimalInaccurate;
    else
        r.status = QpStatus::numericalFailure;

    // Reads the status, so it must come after the chain above.
    keepWarmStart(s);
    // Set last because solveAsGiven replaces the whole result; the time then covers both runs.
    r.solveSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r;
}

// The references from these three accessors survive a new setup, which assigns into the same Impl,
// but not an assignment to the solver, which replaces it.
const QpProblem& QpSolver::problem() const { return impl->problem; }
const QpSettings& QpSolver::settings() const { return impl->settings; }
const QpResult& QpSolver::result() const { return impl->result; }

} // namespace QoMathLA
