// doqp_qp FILE.QPS SOLUTION: the library's interior-point QP solver on the
// converted problem. Writes x to SOLUTION and prints the status line; the
// time covers the doqp call only (reading and conversion excluded, as for
// the peers).
#include "qp_driver_common.h"

#include "containers/SparseMatrix.h"
#include "containers/Vector.h"
#include "qp/QoQuadraticProgram.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

QoMathLA::SparseMatrix<double> toSparse(const qoio::CsrMatrix& a)
{
    return QoMathLA::SparseMatrix<double>::fromCompressedRows(a.rows, a.cols, a.rowStart.data(),
                                                              a.colIndex.data(), a.value.data());
}

const char* statusName(int status)
{
    switch (status) {
    case 0: return "optimal";
    case -1: return "acceptable";
    case 1: return "iteration_limit";
    default: return "failed";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: doqp_qp FILE.QPS SOLUTION\n");
        return 2;
    }
    try {
        const qobench::ConvertedProblem problem = qobench::loadProblem(argv[1]);
        const qoio::QpForm& form = problem.form;
        const int n = form.C.cols, m = form.C.rows;
        QoMathLA::SparseMatrix<double> q = toSparse(form.Q), c = toSparse(form.C);
        QoMathLA::Vector<double> cost(n, form.c.data()), d(m, form.d.data()), x(n), lambda(m);
        int iterations = 0, status = 2;
        const auto start = std::chrono::steady_clock::now();
        QoQuadraticProgram::doqp(q, cost, c, d, x, lambda, form.numEqualities, 0, iterations, status);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::vector<double> w(static_cast<size_t>(n));
        x.copyElementsTo(w.data());
        qobench::writeSolution(argv[2], w);
        qobench::printResult(statusName(status), seconds, iterations);
        return 0;
    } catch (int code) {
        // -1: no inequality row, which doqp refuses; no solution is written
        qobench::printResult(code == -1 ? "refused_no_inequality" : "threw", 0.0, 0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "doqp_qp: %s\n", e.what());
        return 1;
    }
}
