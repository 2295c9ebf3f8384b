#pragma once
// The QP as a controller calls it: set up once, update the numbers, solve
// within limits, end honestly.
//
//   minimise    1/2 x'Px + q'x + c0
//   subject to  l <= A x <= u,  lb <= x <= ub
//
// (the record QpProblem of qp/QpProblem.h, P as its upper triangle). Any
// limit of magnitude >= settings.infinity (1e20 by default), or +-inf, means
// "no limit" on the side it stands on; an equality row (l_i = u_i) or a
// required side beyond it (l_i >= infinity, u_i <= -infinity) is refused.
//
//   QpSolver solver;
//   solver.setup(problem, settings);   // checks, scaling, the analysis
//   for (;;) {
//       solver.updateLinearCost(q);      // and/or bounds, P or A values
//       const QpResult& r = solver.solve();
//   }
//
// setup and every update check their arguments before anything changes and
// throw std::invalid_argument naming the argument (sizes, NaN, l > u,
// lb > ub, unsorted or out-of-range indices, a changed pattern, a
// non-convex P). Numerical trouble is never thrown: it is the result's
// status.
//
// The iteration is doqp's interior-point core with the settings' limits and
// tolerances; each row side and each finite bound is one inequality of the
// core, scaled as doqp scales: the objective by s = ||q||_1 (times 100 for a
// negligible P), fixed at setup and at a P update so that new q values keep
// the analysis, and every row by 2000. An infeasible or unbounded problem
// ends with its certificate (a Farkas vector, or a direction of unbounded
// descent), tested in the scaled form while iterating and again on the
// caller's data before it is reported. Multipliers follow QpProblem.h: P x + q + A'y + z = 0, y_i >= 0
// where u_i is active, y_i <= 0 where l_i is active (z likewise).
//
// Presolve (settings.presolve, on by default): setup first reduces the
// problem, in its own units, by the rules of qp/presolve/QpPresolve.h
// (empty, fixed, singleton, redundant, forcing, duplicate and dependent
// lines, free column singletons); the core then works on the reduced
// problem, and every result is postsolved, so that x, y, z, the objective
// and the residuals are those of the problem as given. What the presolve
// did is in QpResult::presolve (and in the log at print level 1 and more).
//   - Infeasibility found by the presolve ends the solve at once (no
//     iteration) as primalInfeasible, with the rule and the row or column in
//     presolve.finding; no certificate vector is given then.
//   - A problem that presolves to nothing is solved by postsolve alone; a
//     reduced problem with equality rows and free columns only by one KKT
//     factorization (the core when that fails).
//   - A reduced problem that the core finds infeasible or unbounded is
//     solved once more as given, without presolve, so that the certificate
//     is one of the caller's problem.
//   - Updates: every update marks the reduction stale, and the next solve
//     runs the presolve again on the updated problem (its time is in the
//     solve's). When the new reduced problem has the same rows, columns,
//     patterns and finite sides as before, the Newton system is kept: new
//     costs and limits change only its right-hand side, new P or A values
//     take a new analysis of the same pattern; otherwise it is rebuilt.
//     So update + solve solves the problem a fresh setup + solve would, to
//     the same tolerances; the two runs are not identical digit for digit
//     (the objective's scale is the one set up first, so x differs at the
//     level of the tolerances and an infeasible step may take an iteration
//     more or less).
//     The presolve runs again because what it may remove depends on the
//     numbers (a singleton row tightens a bound or not, a row turns forcing
//     or redundant, a free column singleton takes the side its cost pushes
//     to). The rerun is cheap: the presolve keeps its working storage, and
//     the searches that depend on A alone (duplicate rows; dependent
//     equality rows, a sparse QR) are skipped when they meet the rows and
//     columns of an earlier search on the same A that found nothing: about
//     25 us on a 160-variable MPC problem and 60 us on a 640-variable one
//     (1 to 3 % of their solves); presolve = false spares even that.
// The setting is fixed at setup (updateSettings keeps it).
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../containers/SparseMatrix.h"
#include "QpProblem.h"

namespace QoMathLA {

enum class QpStatus {
    optimal,            // every desired tolerance met
    optimalInaccurate,  // stopped early, the required tolerances met
    primalInfeasible,   // certificate in QpResult::certificateY/Z (none when presolve.finding says why)
    dualInfeasible,     // unbounded (or dual infeasible): certificate in certificateX
    iterationLimit,
    timeLimit,
    numericalFailure
};

// "optimal", "optimal_inaccurate", "primal_infeasible", "dual_infeasible",
// "iteration_limit", "time_limit", "numerical_failure".
QOMATH_API const char* qpStatusName(QpStatus status);

// One iteration as the observer sees it (values of the scaled problem that
// the log's table prints; steps of the step that led to the iterate, 0 at
// iteration 0).
struct QpIterationInfo {
    int iteration = 0;
    double primalObjective = 0.0;
    double dualObjective = 0.0;
    double relativeMu = 0.0;
    double primalInfeasibility = 0.0;
    double dualInfeasibility = 0.0;
    double stepPrimal = 0.0;
    double stepDual = 0.0;
};
using QpIterationObserver = void (*)(const QpIterationInfo& info, void* context);
using QpLogCallback = void (*)(const char* text, void* context);

// Defaults are doqp's constants.
struct QpSettings {
    int maxIterations = 2000;
    double timeLimit = std::numeric_limits<double>::infinity();  // seconds, wall clock per solve
    double relativeMuTolDesired = 1e-15;
    double primalInfeasibilityTolDesired = 1e-12;
    double dualInfeasibilityTolDesired = 1e-8;
    double relativeMuTolRequired = 1e-6;
    double primalInfeasibilityTolRequired = 1e-10;
    double dualInfeasibilityTolRequired = 1e6;
    double infinity = 1e20;

    // 0 silent; 1 the iteration table, summary and messages; 2..4 with the
    // data-analysis block; 5 and more with the step lengths. The text goes
    // to logCallback, else to *logStream, else to the file logFile (only
    // when it is named), else to standard output.
    int printLevel = 0;
    QpLogCallback logCallback = nullptr;
    void* logContext = nullptr;
    std::ostream* logStream = nullptr;
    std::string logFile;

    // Called once per iteration; nothing is done for it when null.
    QpIterationObserver observer = nullptr;
    void* observerContext = nullptr;

    // Start each solve from the previous solve's point (or from the point of
    // setWarmStart) instead of the core's fixed starting point.
    bool warmStart = false;

    // Reduce the problem before solving it (see above); fixed at setup.
    bool presolve = true;
};

// What the presolve did (QpSettings::presolve).
struct QpPresolveInfo {
    bool ran = false;  // false: switched off
    // "reduced", "solved_to_nothing" or "infeasible"
    std::string outcome;
    int originalRows = 0, originalColumns = 0;
    int reducedRows = 0, reducedColumns = 0;
    struct Removed {
        std::string rule;  // "empty row", "fixed column", ...
        int rows = 0, columns = 0;
    };
    std::vector<Removed> removed;  // the rules that removed something, in rule order
    int boundsTightened = 0;       // column bounds tightened by singleton rows
    int sidesDropped = 0;          // row sides found implied
    int passes = 0;
    double seconds = 0.0;
    // Infeasible: the rule and the row or column and what does not hold,
    // e.g. "empty row: row 3 has no entries left but needs 1 <= 0 <= 2".
    std::string finding;
    int infeasibleRow = -1, infeasibleColumn = -1;  // the row or column of the finding (-1: none)
    // The lines the log shows.
    std::string summary;
};

struct QpResult {
    QpStatus status = QpStatus::numericalFailure;
    std::vector<double> x;  // n
    std::vector<double> y;  // m, row multipliers
    std::vector<double> z;  // n, bound multipliers
    double objective = 0.0;       // 1/2 x'Px + q'x + c0
    double primalResidual = 0.0;  // largest violation of a row or bound, problem units
    double dualResidual = 0.0;    // ||P x + q + A'y + z||_inf
    double dualityGap = 0.0;      // |objective - dual objective|
    int iterations = 0;
    double setupSeconds = 0.0;
    double solveSeconds = 0.0;
    // primalInfeasible: y (m) and z (n) with A'y + z ~ 0 and
    // sum u_i y_i+ - l_i y_i- + sum ub_j z_j+ - lb_j z_j- < 0 (max-norm 1).
    // dualInfeasible: a direction x with q'x < 0, P x ~ 0, A x and x inside
    // the recession cone of the limits (max-norm 1). Empty otherwise.
    std::vector<double> certificateY, certificateZ, certificateX;
    // The presolve of the last setup, or of the solve that ran it again
    // after an update.
    QpPresolveInfo presolve;
};

// --- building the problem record ------------------------------------------
// Each builder checks its arrays (sizes, ascending in-range indices, no NaN)
// and throws std::invalid_argument naming `name`.
QOMATH_API CscMatrix cscFromCompressedColumns(int rows, int cols, const int* colStart, const int* rowIndex,
                                   const double* values, const char* name = "matrix");
QOMATH_API CscMatrix cscFromCompressedRows(int rows, int cols, const int* rowStart, const int* colIndex,
                                const double* values, const char* name = "matrix");
QOMATH_API CscMatrix cscFromSparseMatrix(const SparseMatrix<double>& a);

enum class HessianStorage { upperTriangle, full };
// P's upper triangle from P given as its upper triangle (an entry below the
// diagonal is refused) or in full (a matrix that is not symmetric, to 1e-12
// of its largest entry, is refused).
QOMATH_API CscMatrix hessianUpperTriangle(const CscMatrix& P, HessianStorage storage);

class QOMATH_API QpSolver {
public:
    QpSolver();
    QpSolver(const QpSolver& other);
    QpSolver& operator=(const QpSolver& other);
    ~QpSolver();

    void setup(const QpProblem& problem, const QpSettings& settings = QpSettings());

    // New numbers on the problem of setup. Bounds that change which sides
    // are finite (or which rows are equalities) make the next solve build
    // and analyse its Newton system afresh; everything else keeps the
    // analysis.
    void updateLinearCost(const std::vector<double>& q, double c0);
    void updateLinearCost(const std::vector<double>& q);
    void updateRowBounds(const std::vector<double>& l, const std::vector<double>& u);
    void updateVariableBounds(const std::vector<double>& lb, const std::vector<double>& ub);
    // Values in the storage order of setup's P (upper triangle) and A.
    void updateHessianValues(const std::vector<double>& values);
    void updateConstraintValues(const std::vector<double>& values);
    // The same from matrices, which must have setup's pattern.
    void updateHessian(const CscMatrix& P);
    void updateConstraints(const CscMatrix& A);

    // The point the next solve starts from (with settings.warmStart); sizes
    // n, m, n. Later solves start from their predecessor's result.
    void setWarmStart(const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<double>& z);

    // Settings that may change between solves (limits, tolerances, log,
    // observer, warm start); infinity is fixed at setup.
    void updateSettings(const QpSettings& settings);

    const QpResult& solve();

    const QpProblem& problem() const;
    const QpSettings& settings() const;
    const QpResult& result() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace QoMathLA
