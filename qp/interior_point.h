#pragma once
// Internals of the interior-point QP core: the iterate and residual records,
// the fixed parameters, and the pieces that the iteration is made of. The
// core (interior_point.cpp) strings them together; each piece has its own
// file.
#include <cstdio>

#include "containers/SparseMatrix.h"
#include "containers/Vector.h"

namespace QoMathLA {
namespace qp {

// Fixed parameters of the solver (they are printed in the log's
// data-analysis block).
constexpr double tau = 0.995;
constexpr int maxIterations = 2000;
constexpr double dualInfeasibilityTolDesired = 1e-8;
constexpr double primalInfeasibilityTolDesired = 1e-12;
constexpr double relativeMuTolDesired = 1e-15;
constexpr double dualInfeasibilityTolRequired = 1e6;
constexpr double primalInfeasibilityTolRequired = 1e-10;
constexpr double relativeMuTolRequired = 1e-6;

// Starting slacks and multipliers, and the size of their perturbation.
constexpr double startValue = 100.0;
constexpr double startPerturbation = 1e-5;
// What exact zeros of t and lam_ineq become at the top of an iteration.
constexpr double zeroReplacement = 1e-30;
// Cap of the centring parameter sigma.
constexpr double sigmaCap = 0.25;
// A predictor solution at least this large is a failed iteration; the slacks
// are then nudged by slackNudge instead of taking a step.
constexpr double directionLimit = 1e16;
constexpr double slackNudge = 1e-12;

// Internal stop codes held in `status` while the core runs.
enum StopCode {
    stopContinue = -1,
    stopConverged = 0,
    stopBlowUp = 4,
    stopRatio = 5,
    stopStagnation = 6,
    stopSmallGap = 7,
    stopNoProgress = 8,
    stopNaN = 9,
    stopSolverFailure = -10,
    // Codes of the certificate, convexity and time tests; each ends the run
    // with final status 2, whatever the best iterate.
    stopPrimalInfeasible = 10,
    stopDualInfeasible = 11,
    stopNonConvex = 12,
    stopTimeLimit = 13,
    // A run whose best primal objective fell to -1e15 or below (the scaled
    // objective of a bounded problem cannot get there) without a
    // certificate having been found.
    stopObjectiveUnbounded = 14
};

// The scaled primal objective at or below which a problem counts as
// unbounded.
constexpr double unboundedObjective = -1e15;

// Primal variables w (n), slacks t of the inequality rows (nineq) and
// multipliers lam of all rows (m; the equality part is free, the inequality
// part lam_ineq = lam[meq ..] pairs with t). A search direction has the same
// shape. Copies are deep.
struct QpIterate {
    Vector<double> w;
    Vector<double> t;
    Vector<double> lam;

    QpIterate() = default;
    QpIterate(int n, int m, int meq) : w(n), t(m - meq), lam(m) {}
    void swap(QpIterate& other)
    {
        w.swap(other.w);
        t.swap(other.t);
        lam.swap(other.lam);
    }
};

// Residuals of an iterate: primal = Cw - d (+ t on the inequality rows),
// dual = -(Qw + C'lam + c), complementarity = -t o lam_ineq.
struct QpResiduals {
    Vector<double> primal;
    Vector<double> dual;
    Vector<double> complementarity;

    QpResiduals() = default;
    QpResiduals(int n, int m, int meq) : primal(m), dual(n), complementarity(m - meq) {}
};

// The scalar measures of an iterate.
struct QpMeasures {
    double pinf = 0.0;   // relative primal infeasibility (slacks left out)
    double mu = 0.0;     // average complementarity t'lam_ineq / nineq
    double dinf = 0.0;   // relative dual infeasibility
    double P = 0.0;      // primal objective c'w + 1/2 w'Qw
    double D = 0.0;      // dual objective -1/2 w'Qw - d'lam
    double relMu = 0.0;  // mu / max(1, |P|)
    double merit = 0.0;  // relMu + pinf
};

// The best iterate seen so far and its measures.
struct QpBestIterate {
    QpIterate iterate;
    double bestMerit = 1e50;
    bool locked = false;
    double bestP = 0.0, bestD = 0.0;
    double bestPinf = 0.0, bestDinf = 0.0, bestRelMu = 0.0;
    int bestIter = 0;
};

// --- random.cpp ------------------------------------------------------------
// LAPACK's DLARAN: 48-bit multiplicative congruential generator; seed holds
// four 12-bit limbs (most significant first) and is advanced. Returns a value
// in (0, 1).
double dlaran(int seed[4]);

// --- starting_point.cpp ----------------------------------------------------
// w = 0, lam_eq = 0, lam_ineq and t near 100 from the fixed seed.
QpIterate startingPoint(int n, int m, int meq);
// The same written into x (sized n, m, meq already).
void fillStartingPoint(QpIterate& x, int meq);

// --- residuals.cpp ---------------------------------------------------------
// max_i |a_i| / max(1, |b_i|) over a's entries (0 for an empty a).
double relativeInfinityNorm(const Vector<double>& a, const Vector<double>& b);

// Residuals and measures of iterate x. Ct is the transpose of C (formed once
// per call by the core).
void computeResiduals(const SparseMatrix<double>& Q, const Vector<double>& c,
                      const SparseMatrix<double>& C, const SparseMatrix<double>& Ct,
                      const Vector<double>& d, const QpIterate& x, QpResiduals& res, int meq,
                      double& pinf, double& mu, double& dinf, double& P, double& D);

// The products Qw (n), C'lam (n) and Cw (m) that the residuals are made of;
// the core keeps them between iterations.
struct ResidualProducts {
    Vector<double> Qw, Ctlam, Cw;

    ResidualProducts() = default;
    ResidualProducts(int n, int m) : Qw(n), Ctlam(n), Cw(m) {}
};

// The same into the caller's product vectors (sized n, n, m), allocating
// nothing.
void computeResiduals(const SparseMatrix<double>& Q, const Vector<double>& c,
                      const SparseMatrix<double>& C, const SparseMatrix<double>& Ct,
                      const Vector<double>& d, const QpIterate& x, QpResiduals& res, int meq,
                      ResidualProducts& products, double& pinf, double& mu, double& dinf, double& P,
                      double& D);

// --- newton_system.cpp -----------------------------------------------------
// [Q C'; -C diag(g)] with g = 0 on the equality rows (not stored) and 1.0 on
// the inequality rows.
SparseMatrix<double> buildNewtonMatrix(const SparseMatrix<double>& Q,
                                       const SparseMatrix<double>& C,
                                       const SparseMatrix<double>& Ct, int meq);

// rhs = (dual; primal_eq; primal_ineq + complementarity ./ lam_ineq).
void assembleRightHandSide(const QpResiduals& res, const QpIterate& x, int meq,
                           Vector<double>& rhs);

// Largest |entry| of a solution, NaNs left out (0 when all are NaN).
double largestMagnitude(const Vector<double>& v);

// dw = sol[0 .. n-1], dlam = sol[n ..], dt = (complementarity - t o dlam_ineq)
// ./ lam_ineq.
void extractDirection(const Vector<double>& sol, const QpResiduals& res, const QpIterate& x,
                      int meq, QpIterate& dir);

// --- step_length.cpp -------------------------------------------------------
// Largest steps (at most 1) keeping lam_ineq and t nonnegative.
void maxStepToBoundary(const QpIterate& x, const QpIterate& dir, int meq, double& alphaP,
                       double& alphaD);

// The step-length heuristic for the combined direction.
void finalStepLengths(const QpIterate& x, const QpIterate& dir, double gamma, int meq,
                      double& alphaP, double& alphaD);

// w += alphaP dw, t += alphaP dt, lam += alphaD dlam.
void takeStep(QpIterate& x, const QpIterate& dir, double alphaP, double alphaD);

// Entries of t and lam_ineq equal to 0.0 (either sign) become 1e-30, so that
// the divisions by them stay finite.
void replaceExactZeros(QpIterate& x, int meq);

// --- centering.cpp ---------------------------------------------------------
// sigma * mu_trial with sigma = min(0.25, ((a - 1) / (a + 1))^2),
// a = min(alphaP, alphaD).
double centeringTarget(const QpIterate& trial, double alphaP, double alphaD, int meq);

// The same target for the trial point x + (alphaP dt, alphaD dlam), formed
// entry by entry as takeStep forms it (so the value is the same to the last
// digit) without making the trial point.
double centeringTargetAlong(const QpIterate& x, const QpIterate& dir, double alphaP, double alphaD,
                            int meq);

// primal, dual <- 0; complementarity <- -(dt o dlam_ineq) + target.
void correctorResiduals(QpResiduals& res, const QpIterate& predictor, double target, int meq);

// --- termination.cpp -------------------------------------------------------
// Saves x as the best iterate when its merit improves on the best one while
// nothing is locked, or when it passes the locking test with a smaller P.
void updateBestIterate(QpBestIterate& best, const QpIterate& x, const QpMeasures& q, int k);

// The termination tests in their order; status becomes -1 (go on) or a stop
// code. ratio10 is recorded at k = 10.
void checkConvergence(double merit, double bestMerit, int k, int bestIter, double relMu,
                      double pinf, double dinf, double D, double P,
                      const Vector<double>& objectiveHistory, double& ratio10, double bestPinf,
                      int& status);

// Code 9 from iteration 3 on when P is NaN.
void nanTest(double P, int k, int& status);

class QpReport;

// Final status from the stop code S and the iteration counter k, with the
// report's messages; iterations, w and lam receive the best iterate.
void finishRun(const QpBestIterate& best, int S, int k, QpReport& report, int& status,
               int& iterations, Vector<double>& w, Vector<double>& lam);

// The same decision with the caller's limit and required tolerances (doqp's
// constants in the overload above); the outputs are left to the caller.
struct CoreSettings;
int finalStatus(const QpBestIterate& best, int S, int k, const CoreSettings& settings,
                QpReport& report);

} // namespace qp
} // namespace QoMathLA
