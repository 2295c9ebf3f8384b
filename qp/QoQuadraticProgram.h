#pragma once
#include "../containers/Matrix.h"
#include "../containers/SparseMatrix.h"
#include "../containers/Vector.h"

// Sparse convex quadratic programming:
//
//   minimise  1/2 w'Qw + c'w   subject to  C_i w  = d_i  (i < numEqualities)
//                                           C_i w <= d_i  (the other rows)
//
// with free variables w (bounds are rows of C). Multipliers follow the
// Lagrangian 1/2 w'Qw + c'w + lambda'(Cw - d), so that at a solution
// Qw + c + C'lambda = 0 and lambda_i >= 0 on the inequality rows.
//
// The class holds no data; its entry points are static and re-entrant (the
// only state shared between calls is the counter that numbers log files).
class QOMATH_API QoQuadraticProgram {
public:
    // Solves the problem by a primal-dual predictor-corrector interior-point
    // method. x and lambda receive the solution (n and m entries); status
    // receives 0 (converged), -1 (stopped early, but the best iterate meets
    // the required tolerances), 1 (iteration limit) or 2 (failed). Returns 0.
    // A problem found infeasible (a Farkas certificate) or unbounded (a
    // direction of unbounded descent, or an objective below -1e15), and a Q
    // that is not positive semidefinite, end with status 2 and a message of
    // their own in the log; none of them ends with a usable status.
    //
    // printLevel 0 is silent; a negative level writes the log file
    // doqpNNNNNNNN.dat in the working directory, a positive one writes to
    // standard output; larger magnitudes add detail (below -20: per-iteration
    // dump files).
    //
    // Throws the integer -1 when there is no inequality row (numEqualities
    // >= m, or negative), and xmsg 5 when the dimensions of Q, c, C and d
    // disagree. The caller's Q, c, C and d are never modified; x, lambda and
    // iterations are written only on a normal return.
    static int doqp(QoMathLA::SparseMatrix<double>& Q, QoMathLA::Vector<double>& c,
                    QoMathLA::SparseMatrix<double>& C, QoMathLA::Vector<double>& d,
                    QoMathLA::Vector<double>& x, QoMathLA::Vector<double>& lambda,
                    const int& numEqualities, const int& printLevel, int& iterations,
                    int& status);

    // Turns pairs of opposite rows (a, beta), (-a, -beta) at positions
    // (0, 1), (2, 3), ... of the less-or-equal system A w <= b into
    // equalities: the first row of each pair is kept as an equality and moved
    // to the front, its partner dropped, and every other row's right-hand
    // side shifted by rhsShift. A pair needs exactly opposite rows and
    // |b[i-1] + b[i]| < pairTolerance. A and b are replaced by fresh objects;
    // the number of pairs is returned. A b shorter than A's row count throws
    // xmsg 5 "QoQuadraticProgram RemoveEqualities".
    static int RemoveEqualities(QoMathLA::Matrix<double>& A, QoMathLA::Vector<double>& b,
                                double pairTolerance, double rhsShift);

    // The pieces of doqp, in calling order. They check nothing of their own
    // and expect the sizes that doqp has checked; they throw no error of
    // their own (std::bad_alloc when memory runs out).

    // Divides the objective by s (from the 1-norm of c) and C, d by
    // constraintScale, in place; s is returned through objectiveScale.
    static void scaleProblem(QoMathLA::SparseMatrix<double>& Q, QoMathLA::Vector<double>& c,
                             QoMathLA::SparseMatrix<double>& C, QoMathLA::Vector<double>& d,
                             double constraintScale, double& objectiveScale);

    // The interior-point core on the scaled problem; w and lam receive the
    // chosen iterate (scaled units).
    static void runInteriorPoint(const QoMathLA::SparseMatrix<double>& Q,
                                 const QoMathLA::Vector<double>& c,
                                 const QoMathLA::SparseMatrix<double>& C,
                                 const QoMathLA::Vector<double>& d, QoMathLA::Vector<double>& w,
                                 QoMathLA::Vector<double>& lam, int numEqualities, int printLevel,
                                 int& iterations, int& status);

    // x <- w, lambda <- lam * objectiveScale / constraintScale.
    static void unscaleSolution(QoMathLA::Vector<double>& x, QoMathLA::Vector<double>& lambda,
                                const QoMathLA::Vector<double>& w,
                                const QoMathLA::Vector<double>& lam, double constraintScale,
                                double objectiveScale);
};
