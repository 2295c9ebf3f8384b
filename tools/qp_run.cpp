/*
 * Solves a model read from a file and gathers what the commands report. runQp converts the model,
 * counts the solver's rows, sets up log and observer, times the solve and copies the result out.
 * The solver's status is kept beside a coarser doqp number, and each has its own table of
 * meanings.
 */
#include "qp_run.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <iostream>

#include "model/qp_form.h"
#include "model/qp_problem_form.h"
#include "output_file.h"
#include "tool_error.h"

using namespace QoMathLA;

namespace qomath_tool {

namespace {

constexpr double infinity = 1e20;  // the readers' and the solver's "no limit"

// Matches the solver's log callback: the context pointer is the FILE that runQp chose, standard
// output or standard error.
void writeTo(const char* text, void* stream) { std::fputs(text, static_cast<std::FILE*>(stream)); }

// doqp's numbering of an outcome, for the callers that test status < 1.
int doqpNumber(QpStatus s)
{
    // Infeasible, timed-out and failed runs all become 2, so a caller that needs to tell them
    // apart must use the QpStatus itself.
    switch (s) {
    case QpStatus::optimal: return 0;
    case QpStatus::optimalInaccurate: return -1;
    case QpStatus::iterationLimit: return 1;
    default: return 2;
    }
}

} // namespace

const char* qpStatusMeaning(int status)
{
    // Status 2 can only get a general text here; the overload for QpStatus names the actual cause.
    switch (status) {
    case 0: return "converged: every desired tolerance met";
    case -1: return "usable: the required tolerances are met, not every desired one";
    case 1: return "the iteration limit was reached";
    case 2: return "ended without meeting the required tolerances";
    default: return "unknown status";
    }
}

const char* qpStatusMeaning(QpStatus status)
{
    switch (status) {
    case QpStatus::optimal: return "converged: every desired tolerance met";
    case QpStatus::optimalInaccurate: return "usable: the required tolerances are met, not every desired one";
    case QpStatus::primalInfeasible: return "primal infeasible: a certificate shows that no point meets every row and bound";
    case QpStatus::dualInfeasible: return "dual infeasible: a direction of unbounded descent was found (unbounded if feasible)";
    case QpStatus::iterationLimit: return "the iteration limit was reached";
    case QpStatus::timeLimit: return "the time limit was reached";
    case QpStatus::numericalFailure: return "ended without meeting the required tolerances";
    }
    return "unknown status";
}

QpRunResult runQp(const qoio::QpModel& model, const QpRunOptions& options)
{
    QpRunResult out;
    const int m = model.numRows(), n = model.numCols();
    if (n == 0) throw UsageError("the problem has no columns");
    // A maximum is the minimum of the negation; limits at or beyond 1e20
    // are none (model/qp_problem_form.h).
    const QpProblem p = qoio::toQpProblem(model, infinity);

    // What the solver reads: an equality per l = u, a row per finite side
    // otherwise (before its presolve).
    auto count = [&](double lo, double up) {
        // Equal limits count once as an equality and are added to the rows after both loops.
        // Otherwise each finite side is a row: [0, 10] gives 2, [0, 1e20] gives 1 and a free
        // column 0.
        if (lo == up) {
            ++out.solverEqualities;
            return;
        }
        out.solverRows += (lo > -infinity) + (up < infinity);
    };
    for (int i = 0; i < m; ++i) count(p.l[static_cast<size_t>(i)], p.u[static_cast<size_t>(i)]);
    for (int j = 0; j < n; ++j) count(p.lb[static_cast<size_t>(j)], p.ub[static_cast<size_t>(j)]);
    out.solverRows += out.solverEqualities;

    QpSettings settings;
    settings.maxIterations = options.maxIterations;
    settings.timeLimit = options.timeLimit;
    settings.printLevel = options.printLevel;
    settings.presolve = options.presolve;
    if (options.printLevel > 0) {
        settings.logCallback = writeTo;
        // The context must match what writeTo casts it to, a FILE pointer.
        settings.logContext = options.logToStandardError ? stderr : stdout;
    } else if (options.printLevel < 0) {
        settings.logFile = options.logFileName;
        out.logFile = options.logFileName;
    }
    if (options.wantTable) {
        settings.observer = recordIteration;
        // The solver writes through this pointer during solve(), so out has to stay in place until
        // then.
        settings.observerContext = &out.table;
    }

    // The time covers setup and solve, not the conversion of the model above.
    const auto start = std::chrono::steady_clock::now();
    QpSolver solver;
    solver.setup(p, settings);
    const QpResult& r = solver.solve();
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fflush(stdout);
    // The log is checked after the solve. If it is not a plain file, the name is cleared so that
    // the report does not point to a log that is not there.
    if (!out.logFile.empty() && !isRegularFile(out.logFile)) {
        std::cerr << "qomath: warning: " << logNotWritten(out.logFile) << "\n";
        out.logFile.clear();
    }

    out.solverStatus = r.status;
    out.status = doqpNumber(r.status);
    out.iterations = r.iterations;
    out.x = r.x;
    out.rowMultipliers = r.y;
    out.boundMultipliers = r.z;
    out.certificateY = r.certificateY;
    out.certificateZ = r.certificateZ;
    out.certificateX = r.certificateX;
    // Evaluated on the model as read, not on p, so a maximum is reported with its own sign rather
    // than the negated one.
    out.objective = qoio::evaluateObjective(model, out.x);
    out.primalResidual = r.primalResidual;
    out.dualResidual = r.dualResidual;
    out.presolve = r.presolve;
    return out;
}

} // namespace qomath_tool
