// doqp's face on the interior-point core: its fixed constants, its log
// (numbered file or standard output by printLevel), a Newton solver built
// and dropped within the call.
#include "qp/QoQuadraticProgram.h"
#include "qp/interior_point.h"
#include "qp/ip_core.h"
#include "qp/newton_solver.h"
#include "qp/report.h"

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

    const int m = C.rows;
    const int meq = numEqualities;
    if (m - meq <= 0 || meq < 0) throw -1;
    checkDimensions(Q, c, C, d);

    auto creationStart = report.now();
    const SparseMatrix<double> Ct = C.transpose();
    NewtonSolver solver(Q, C, Ct, meq);
    report.creationTime = report.seconds(creationStart, report.now());

    const CoreProblem problem{Q, c, C, Ct, d, meq};
    CoreOutcome outcome;
    runCore(problem, CoreSettings(), solver, nullptr, true, report, outcome);
    status = outcome.status;
    iterations = outcome.iterations;
    wOut = outcome.best.iterate.w;
    lamOut = outcome.best.iterate.lam;
    report.timings();
}
