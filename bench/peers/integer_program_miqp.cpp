// integer_program_miqp PROBLEM.txt: the library's branch and bound
// (IntegerProgram::solve) on a dense MIQP of miqp_generate.py. Runs in a
// scratch working directory of the caller's choosing, as solve writes its
// node log there. Prints the status line with the point; the time covers
// construction and solve.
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
        int nodes = 0;
        const auto start = std::chrono::steady_clock::now();
        QoMathLA::IntegerProgram program(Q, c, upper, lower, A, b, kind);
        QoMathLA::Vector<double> x = program.solve(nodes);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::vector<double> w(static_cast<size_t>(n));
        x.copyElementsTo(w.data());
        const bool found = n == 0 || w[0] < 1e19;
        qobench::printMiqpResult(found ? "optimal" : "no_solution", seconds, found ? p.objective(w.data()) : 1e20,
                                 nodes, found ? w : std::vector<double>());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "integer_program_miqp: %s\n", e.what());
        return 1;
    }
}
