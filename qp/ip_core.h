#pragma once
// The one interior-point core behind every face of the QP solver (doqp, the
// QpSolver object): the Mehrotra predictor-corrector iteration on a scaled
// problem in the form
//
//   minimise 1/2 w'Qw + c'w  subject to  C_i w = d_i (i < meq), C_i w <= d_i
//
// with its limits, tolerances, observer and log coming from the caller, and
// the Newton solver owned by the caller so that its analysis can outlive one
// run. Besides the termination tests of the iteration it stops on
//   - a certificate of primal infeasibility: y with y_ineq >= 0, C'y ~ 0 and
//     d'y < 0 (Farkas: no w with ||w||_1 < |d'y| / ||C'y||_inf is feasible),
//   - a certificate of dual infeasibility: v with c'v < 0, Qv ~ 0,
//     C_eq v ~ 0, C_ineq v <~ 0 (every dual feasible point is as far away as
//     |c'v| over the largest of those residuals),
//   - a non-convex objective (Q not positive semidefinite), before iterating,
//   - the wall-clock time limit, checked at the top of every iteration.
#include <limits>
#include <vector>

#include "containers/SparseMatrix.h"
#include "containers/Vector.h"
#include "qp/QpSolver.h"
#include "qp/interior_point.h"

namespace QoMathLA {
namespace qp {

class NewtonSolver;
class QpReport;

// What the observer receives once per iteration (QpSolver.h), after the
// measures of the iterate are known and before the termination tests.
using IterationInfo = QpIterationInfo;
using IterationObserver = QpIterationObserver;

// Limits and tolerances of one run; the defaults are doqp's constants.
struct CoreSettings {
    int maxIterations = qp::maxIterations;
    double timeLimit = std::numeric_limits<double>::infinity();  // seconds
    double relativeMuTolDesired = qp::relativeMuTolDesired;
    double primalInfeasibilityTolDesired = qp::primalInfeasibilityTolDesired;
    double dualInfeasibilityTolDesired = qp::dualInfeasibilityTolDesired;
    double relativeMuTolRequired = qp::relativeMuTolRequired;
    double primalInfeasibilityTolRequired = qp::primalInfeasibilityTolRequired;
    double dualInfeasibilityTolRequired = qp::dualInfeasibilityTolRequired;
    IterationObserver observer = nullptr;
    void* observerContext = nullptr;
};

// A certificate is accepted when it shows that nothing feasible lies within
// this many times the size (1-norm) of the current iterate. It is looked for
// only once the infeasibility it explains has stalled for a few iterations.
constexpr double certificateRadius = 1e6;

// The scaled problem as the core reads it. Ct is C's transpose.
struct CoreProblem {
    const SparseMatrix<double>& Q;
    const Vector<double>& c;
    const SparseMatrix<double>& C;
    const SparseMatrix<double>& Ct;
    const Vector<double>& d;
    int meq;
};

enum class CertificateKind { none, primalInfeasible, dualInfeasible };

// What a run ends with.
struct CoreOutcome {
    int status = 0;      // doqp's final status: 0, -1, 1 or 2
    int stopCode = 0;    // the internal code that ended the loop
    int iterations = 0;
    QpBestIterate best;  // the iterate handed back, with its measures
    CertificateKind certificateKind = CertificateKind::none;
    Vector<double> certificate;  // y (m entries) or v (n entries), scaled units, max-norm 1
};

// The vectors of a run: the iterate, directions, residuals, right-hand
// side, Newton diagonal, histories and the starting point of the sizes. A
// caller that runs the core again and again on problems of one size keeps
// one (QpSolver), so that a run allocates nothing; without one a run makes
// its own. Nothing in it carries over from one run to the next but the
// starting point, which depends on the sizes only.
struct CoreWorkspace {
    int n = -1, m = -1, meq = -1;
    QpIterate x, predictor, corrector;
    QpResiduals res;
    ResidualProducts products;
    Vector<double> rhs, diagonal;
    // Entry k written in iteration k before any later iteration reads it.
    Vector<double> objectiveHistory;
    std::vector<double> pinfHistory, dinfHistory;
    QpIterate start;  // startingPoint(n, m, meq), made by the first run that needs it
    Vector<double> primalCandidate, dualCandidate;  // the certificate tests' candidates

    // Sized for (n, m, meq) and histories of at least `historyLength`
    // entries.
    void prepare(int n, int m, int meq, int historyLength);
    // Histories of `length` entries, the first `kept` ones kept.
    void growHistories(int length, int kept);
};

// True when Q (full, symmetric) is positive semidefinite up to a shift of
// 1e-9 of its largest diagonal entry: a Cholesky factorization of Q + shift I
// succeeds and no zero diagonal entry carries an off-diagonal one.
bool positiveSemidefinite(const SparseMatrix<double>& Q);

// Certificate tests on a candidate. Once the cheap tests pass, the
// candidate scaled to max-norm 1 is built in `certificate` (in its storage
// when it has the size already); it is a certificate when the test returns
// true. `size` is the size of the current iterate the radius is measured
// against (its 1-norm).
bool primalInfeasibilityCertificate(const CoreProblem& p, const Vector<double>& candidate,
                                    double size, Vector<double>& certificate);
bool dualInfeasibilityCertificate(const CoreProblem& p, const Vector<double>& candidate,
                                  double size, Vector<double>& certificate);

// One run from `start` (the core's own starting point when null). The solver
// is built on p's pattern; it is analysed here when it has not been yet.
// checkConvexity false skips the convexity test (a caller that made it once
// for the same Q). The report's summary and messages are written; its
// timings are left to the caller.
// With a workspace (sized by the run) nothing is allocated while the sizes
// stay the same; out's vectors are reused as well.
void runCore(const CoreProblem& p, const CoreSettings& settings, NewtonSolver& solver,
             const QpIterate* start, bool checkConvexity, QpReport& report, CoreOutcome& out,
             CoreWorkspace* workspace = nullptr);

} // namespace qp
} // namespace QoMathLA
