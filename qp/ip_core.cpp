// The interior-point core: Mehrotra predictor-corrector iteration on the
// scaled problem, one factorization of the Newton matrix per iteration and
// two solves with it, until a termination test, a certificate, a limit or a
// solver failure ends the run.
#include "qp/ip_core.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "qp/newton_solver.h"
#include "qp/report.h"

namespace QoMathLA {
namespace qp {

namespace {

double oneNorm(const Vector<double>& v)
{
    double a = 0.0;
    const double* x = v.getData();
    for (int i = 0, n = v.getSize(); i < n; ++i) a += std::fabs(x[i]);
    return a;
}

// The scales of the problem's numbers that a certificate's radius is held
// against besides the iterate's size: max_i |d_i| / ||C_i||_inf (every
// point meeting row i as an equality has at least that 1-norm) and
// max_j |c_j| / ||C(:, j)||_inf for the multipliers.
double rowScale(const SparseMatrix<double>& A, const Vector<double>& b)
{
    const int* count = A.getIndexData() + 4;
    const double* val = A.getValueData();
    double scale = 0.0;
    for (int i = 0, k = 0; i < A.rows; ++i) {
        double largest = 0.0;
        for (const int end = k + count[i]; k < end; ++k) largest = std::max(largest, std::fabs(val[k]));
        if (largest > 0.0) scale = std::max(scale, std::fabs(b[i]) / largest);
    }
    return scale;
}

// Iterations over which an infeasibility must have stalled before a
// certificate is looked for: the first iterates are far from the scale of
// the problem's solutions.
constexpr int stallWindow = 2;

// Entries of the histories a run starts with (they grow by doubling).
constexpr int initialHistoryLength = 63;
bool stalled(const std::vector<double>& history, int k, double tolerance)
{
    return k >= stallWindow && history[static_cast<size_t>(k)] > tolerance &&
           history[static_cast<size_t>(k)] >= 0.1 * history[static_cast<size_t>(k - stallWindow)];
}

} // namespace

void CoreWorkspace::prepare(int n_, int m_, int meq_, int historyLength)
{
    if (n_ != n || m_ != m || meq_ != meq) {
        n = n_;
        m = m_;
        meq = meq_;
        x = QpIterate(n, m, meq);
        predictor = QpIterate(n, m, meq);
        corrector = QpIterate(n, m, meq);
        res = QpResiduals(n, m, meq);
        products = ResidualProducts(n, m);
        rhs = Vector<double>(n + m);
        diagonal = Vector<double>(m - meq);
        start = QpIterate();
    }
    if (objectiveHistory.getSize() < historyLength) growHistories(historyLength, 0);
}

void CoreWorkspace::growHistories(int length, int kept)
{
    Vector<double> grown(length);
    grown.fill(0.0);
    for (int i = 0; i < kept; ++i) grown[i] = objectiveHistory[i];
    objectiveHistory = grown;
    pinfHistory.resize(static_cast<size_t>(length));
    dinfHistory.resize(static_cast<size_t>(length));
}

namespace {

// The values of `from` into `to`, into to's storage when the sizes agree.
void copyIterate(QpIterate& to, const QpIterate& from)
{
    if (to.w.getSize() == from.w.getSize() && to.t.getSize() == from.t.getSize() &&
        to.lam.getSize() == from.lam.getSize()) {
        to.w.copyValues(from.w);
        to.t.copyValues(from.t);
        to.lam.copyValues(from.lam);
    } else {
        to = from;
    }
}

} // namespace

void runCore(const CoreProblem& p, const CoreSettings& settings, NewtonSolver& solver,
             const QpIterate* start, bool checkConvexity, QpReport& report, CoreOutcome& out,
             CoreWorkspace* workspace)
{
    using Clock = std::chrono::steady_clock;
    const bool timed = std::isfinite(settings.timeLimit);
    const Clock::time_point clockStart = timed ? Clock::now() : Clock::time_point();

    const SparseMatrix<double>& Q = p.Q;
    const SparseMatrix<double>& C = p.C;
    const int n = C.cols;
    const int m = C.rows;
    const int meq = p.meq;
    const int nineq = m - meq;

    // The histories start short and double as the run goes on: most runs
    // end in a few dozen iterations, and a small problem's whole run costs
    // less than zeroing histories for doqp's 2000.
    CoreWorkspace local;
    CoreWorkspace& ws = workspace ? *workspace : local;
    ws.prepare(n, m, meq, std::min(std::max(settings.maxIterations, 0), initialHistoryLength) + 1);
    int historyLength = ws.objectiveHistory.getSize();
    QpIterate& x = ws.x;
    if (start) {
        copyIterate(x, *start);
    } else if (workspace) {
        // the starting point depends on the sizes only: made once, copied
        if (ws.start.t.getSize() != nineq || ws.start.lam.getSize() != m) ws.start = startingPoint(n, m, meq);
        copyIterate(x, ws.start);
    } else {
        fillStartingPoint(x, meq);
    }
    QpResiduals& res = ws.res;
    Vector<double>& rhs = ws.rhs;
    Vector<double>& objectiveHistory = ws.objectiveHistory;
    std::vector<double>& pinfHistory = ws.pinfHistory;
    std::vector<double>& dinfHistory = ws.dinfHistory;
    QpIterate &predictor = ws.predictor, &corrector = ws.corrector;
    QpBestIterate& best = out.best;
    {
        QpIterate kept;  // the best iterate's storage, through the reset
        kept.swap(best.iterate);
        best = QpBestIterate();
        best.iterate.swap(kept);
    }
    copyIterate(best.iterate, x);
    out.certificateKind = CertificateKind::none;

    const bool dumps = report.dumping();
    double ratio10 = 0.0;
    QpMeasures q;
    Vector<double>& diagonal = ws.diagonal;
    IterationInfo info;
    // the problem's scales of the certificate radii, made when first needed
    double primalScale = -1.0, dualScale = -1.0;
    int status = stopContinue;
    int k = 0;
    if (checkConvexity && !positiveSemidefinite(Q)) status = stopNonConvex;
    for (; status == stopContinue; ++k) {
        if (k >= settings.maxIterations) break;
        if (timed && std::chrono::duration<double>(Clock::now() - clockStart).count() >=
                         settings.timeLimit) {
            status = stopTimeLimit;
            break;
        }
        if (k >= historyLength) {
            const int longer = historyLength < (1 << 29) ? 2 * historyLength : historyLength + (1 << 29);
            ws.growHistories(longer, historyLength);
            historyLength = longer;
        }
        replaceExactZeros(x, meq);

        computeResiduals(Q, p.c, C, p.Ct, p.d, x, res, meq, ws.products, q.pinf, q.mu, q.dinf, q.P, q.D);
        q.relMu = q.mu / std::max(1.0, std::fabs(q.P));
        q.merit = q.relMu + q.pinf;
        updateBestIterate(best, x, q, k);

        if (k == 0) report.dataAnalysis(n, m, meq, C.nonzeros, Q.nonzeros, &settings);
        report.iterationLine(k, q.P, q.D, q.relMu, q.pinf, q.dinf);
        if (settings.observer) {
            info.iteration = k;
            info.primalObjective = q.P;
            info.dualObjective = q.D;
            info.relativeMu = q.relMu;
            info.primalInfeasibility = q.pinf;
            info.dualInfeasibility = q.dinf;
            settings.observer(info, settings.observerContext);
        }

        checkConvergence(q.merit, best.bestMerit, k, best.bestIter, q.relMu, q.pinf, q.dinf, q.D,
                         q.P, objectiveHistory, ratio10, best.bestPinf, status);
        nanTest(q.P, k, status);
        if (status != stopContinue) break;

        // The iterate itself as a certificate: multipliers that grow along a
        // Farkas ray, or primal variables that run off along a direction of
        // unbounded descent.
        pinfHistory[static_cast<size_t>(k)] = q.pinf;
        dinfHistory[static_cast<size_t>(k)] = q.dinf;
        const bool primalStalled =
            stalled(pinfHistory, k, settings.primalInfeasibilityTolRequired);
        const bool dualStalled = stalled(dinfHistory, k, settings.dualInfeasibilityTolDesired);
        // the sizes the radii are held against, only where a test needs them
        if (primalStalled && primalScale < 0.0) primalScale = rowScale(C, p.d);
        if (dualStalled && dualScale < 0.0) dualScale = rowScale(p.Ct, p.c);
        const double sizeW = primalStalled ? std::max(oneNorm(x.w), primalScale) : 0.0;
        const double sizeLam = dualStalled ? std::max(oneNorm(x.lam), dualScale) : 0.0;
        if (primalStalled && primalInfeasibilityCertificate(p, x.lam, sizeW, ws.primalCandidate)) {
            status = stopPrimalInfeasible;
            out.certificateKind = CertificateKind::primalInfeasible;
            out.certificate = ws.primalCandidate;
            break;
        }
        if (dualStalled && dualInfeasibilityCertificate(p, x.w, sizeLam, ws.dualCandidate)) {
            status = stopDualInfeasible;
            out.certificateKind = CertificateKind::dualInfeasible;
            out.certificate = ws.dualCandidate;
            break;
        }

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

        // centring target at the trial point of the predictor's ratio steps
        double aP, aD;
        maxStepToBoundary(x, predictor, meq, aP, aD);
        const double target = centeringTargetAlong(x, predictor, aP, aD, meq);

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

        // The directions as certificates: when the iteration can no longer
        // move (the direction-size limit below freezes it), the direction
        // still points along the ray.
        if (primalStalled &&
            primalInfeasibilityCertificate(p, corrector.lam, sizeW, ws.primalCandidate)) {
            status = stopPrimalInfeasible;
            out.certificateKind = CertificateKind::primalInfeasible;
            out.certificate = ws.primalCandidate;
            break;
        }
        if (dualStalled && dualInfeasibilityCertificate(p, corrector.w, sizeLam, ws.dualCandidate)) {
            status = stopDualInfeasible;
            out.certificateKind = CertificateKind::dualInfeasible;
            out.certificate = ws.dualCandidate;
            break;
        }

        objectiveHistory[k] = q.P;
        if (amax < directionLimit) {
            takeStep(x, corrector, alphaP, alphaD);
            info.stepPrimal = alphaP;
            info.stepDual = alphaD;
        } else {
            double* t = x.t.getData();
            for (int i = 0; i < nineq; ++i) t[i] += slackNudge;
            info.stepPrimal = info.stepDual = 0.0;
        }
        if (dumps) {
            dumpVector(x.w, "var_w.txt");
            dumpVector(x.lam, "var_lam.txt");
            dumpVector(x.t, "var_t.txt");
        }
    }

    report.summary(best);
    out.stopCode = status;
    out.iterations = k;
    out.status = finalStatus(best, status, k, settings, report);
}

} // namespace qp
} // namespace QoMathLA
