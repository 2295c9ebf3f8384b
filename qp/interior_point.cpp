// The interior-point core: Mehrotra predictor-corrector iteration on the
// scaled problem, one factorization of the Newton matrix per iteration and
// two solves with it.
#include <algorithm>
#include <cmath>

#include "qp/QoQuadraticProgram.h"
#include "qp/interior_point.h"
#include "qp/report.h"
#include "qp/newton_solver.h"

using namespace QoMathLA;
using namespace QoMathLA::qp;

namespace {

// The dimension tests of the core, made before any entry is read, with the
// texts of the operations that would meet the mismatch first.
void checkDimensions(const SparseMatrix<double>& Q, const Vector<double>& c,
                     const SparseMatrix<double>& C, const Vector<double>& d)
{
    if (Q.rows != C.cols) throw xmsg(5, "SparseMatrix appendToRight");
    if (Q.cols != C.cols) throw xmsg(5, "SparseMatrix appendToBottom");
    if (c.getSize() != C.cols) throw xmsg(5, "Vector + Vector");
    if (d.getSize() != C.rows) throw xmsg(5, "Vector * Vector");
}

} // namespace

void QoQuadraticProgram::runInteriorPoint(const SparseMatrix<double>& Q, const Vector<double>& c,
                                          const SparseMatrix<double>& C, const Vector<double>& d,
                                          Vector<double>& wOut, Vector<double>& lamOut,
                                          int numEqualities, int printLevel, int& iterations,
                                          int& status)
{
    status = 0;
    QpReport report(printLevel);  // closes the log on every way out

    const int n = C.cols;
    const int m = C.rows;
    const int meq = numEqualities;
    const int nineq = m - meq;
    if (nineq <= 0 || meq < 0) throw -1;
    checkDimensions(Q, c, C, d);

    QpIterate x = startingPoint(n, m, meq);
    QpResiduals res(n, m, meq);
    Vector<double> rhs(n + m);
    Vector<double> objectiveHistory(maxIterations + 1);
    objectiveHistory.fill(0.0);
    QpIterate predictor(n, m, meq), corrector(n, m, meq);
    QpBestIterate best;
    best.iterate = x;

    auto creationStart = report.now();
    const SparseMatrix<double> Ct = C.transpose();
    NewtonSolver solver(Q, C, Ct, meq);
    report.creationTime = report.seconds(creationStart, report.now());

    const bool dumps = report.dumping();
    double ratio10 = 0.0;
    QpMeasures q;
    Vector<double> diagonal(nineq);
    int k = 0;
    for (;; ++k) {
        if (k >= maxIterations) break;
        replaceExactZeros(x, meq);

        computeResiduals(Q, c, C, Ct, d, x, res, meq, q.pinf, q.mu, q.dinf, q.P, q.D);
        q.relMu = q.mu / std::max(1.0, std::fabs(q.P));
        q.merit = q.relMu + q.pinf;
        updateBestIterate(best, x, q, k);

        if (k == 0) report.dataAnalysis(n, m, meq, C.nonzeros, Q.nonzeros);
        report.iterationLine(k, q.P, q.D, q.relMu, q.pinf, q.dinf);

        checkConvergence(q.merit, best.bestMerit, k, best.bestIter, q.relMu, q.pinf, q.dinf, q.D,
                         q.P, objectiveHistory, ratio10, best.bestPinf, status);
        nanTest(q.P, k, status);
        if (status != stopContinue) break;

        if (!solver.analysed()) {
            // The analysis finds a structurally singular Newton matrix; that
            // is numerical trouble of the problem, reported through status
            // like a failing factorization.
            auto t0 = report.now();
            try {
                solver.analyse();
            } catch (...) {
                status = stopSolverFailure;
                break;
            }
            report.symbolicTime = report.seconds(t0, report.now());
        }

        // Newton matrix of this iterate: diagonal t ./ lam_ineq
        {
            const double* t = x.t.getData();
            const double* lam = x.lam.getData() + meq;
            double* g = diagonal.getData();
            for (int i = 0; i < nineq; ++i) g[i] = t[i] / lam[i];
        }
        double amax;
        try {
            auto t0 = report.now();
            solver.factorize(diagonal);
            auto t1 = report.now();
            report.numericTime += report.seconds(t0, t1);

            // predictor (affine-scaling) direction
            assembleRightHandSide(res, x, meq, rhs);
            if (dumps) dumpVector(rhs, "affine_rhs.txt");
            solver.solve(rhs);
            if (dumps) dumpVector(rhs, "affine_sol.txt");
            amax = largestMagnitude(rhs);
            report.solutionTime += report.seconds(t1, report.now());
        } catch (...) {
            status = stopSolverFailure;
            break;
        }
        extractDirection(rhs, res, x, meq, predictor);
        if (dumps) dumpVector(predictor.t, "affine_t.txt");

        QpIterate trial(x);
        double aP, aD;
        maxStepToBoundary(trial, predictor, meq, aP, aD);
        takeStep(trial, predictor, aP, aD);
        const double target = centeringTarget(trial, aP, aD, meq);

        // corrector: second-order and centring terms only
        correctorResiduals(res, predictor, target, meq);
        assembleRightHandSide(res, x, meq, rhs);
        if (dumps) dumpVector(rhs, "corrector_rhs.txt");
        solver.solve(rhs);
        if (dumps) dumpVector(rhs, "corrector_sol.txt");
        extractDirection(rhs, res, x, meq, corrector);
        if (dumps) dumpVector(corrector.t, "corrector_t.txt");

        takeStep(corrector, predictor, 1.0, 1.0);  // combined direction
        double alphaP, alphaD;
        finalStepLengths(x, corrector, tau, meq, alphaP, alphaD);
        report.stepLengths(alphaP, alphaD);

        objectiveHistory[k] = q.P;
        if (amax < directionLimit) {
            takeStep(x, corrector, alphaP, alphaD);
        } else {
            double* t = x.t.getData();
            for (int i = 0; i < nineq; ++i) t[i] += slackNudge;
        }
        if (dumps) {
            dumpVector(x.w, "var_w.txt");
            dumpVector(x.lam, "var_lam.txt");
            dumpVector(x.t, "var_t.txt");
        }
    }

    report.summary(best);
    finishRun(best, status, k, report, status, iterations, wOut, lamOut);
    report.timings();
}
