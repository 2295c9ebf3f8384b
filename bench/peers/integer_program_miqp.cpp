// integer_program_miqp PROBLEM.txt: the library's branch and bound
// (IntegerProgram::solve with settings, no node log, no limits and no gap)
// on a dense MIQP of miqp_generate.py. Prints the status line with the
// point; the time covers construction and solve.
#include "miqp_problem.h"

#include "containers/Matrix.h"
#include "containers/Vector.h"
#include "mip/IntegerProgram.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: integer_program_miqp PROBLEM.txt\n");
        return 2;
    }
    try {
        const qobench::MiqpProblem p = qobench::readMiqp(argv[1]);
        const int n = p.n, m = p.m;
        QoMathLA::Matrix<double> Q(n, n), A(m, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) Q(i, j) = p.Q[static_cast<size_t>(i) * n + j];
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j) A(i, j) = p.A[static_cast<size_t>(i) * n + j];
        QoMathLA::Vector<double> c(n, p.c.data()), upper(n, p.upper.data()), lower(n, p.lower.data()),
            b(m, p.b.data());
        QoMathLA::Vector<int> kind(n, p.kind.data());
        const auto start = std::chrono::steady_clock::now();
        QoMathLA::IntegerProgram program(Q, c, upper, lower, A, b, kind);
        QoMathLA::MiqpSettings settings;
        settings.log = QoMathLA::NodeLogTarget::none;
        const QoMathLA::MiqpResult r = program.solve(settings);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool found = r.found && r.status == QoMathLA::MiqpStatus::optimal;
        qobench::printMiqpResult(found ? "optimal" : QoMathLA::miqpStatusName(r.status), seconds,
                                 found ? p.objective(r.x.data()) : 1e20, r.nodes,
                                 found ? r.x : std::vector<double>());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "integer_program_miqp: %s\n", e.what());
        return 1;
    }
}
