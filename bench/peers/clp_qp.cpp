// clp_qp FILE.QPS SOLUTION [SECONDS]: CLP's barrier as its command line runs
// it (`clp FILE -barrier`: CLP reads the QPS file itself, presolves, solves
// by its interior-point method and postsolves), timed around the solve with
// a wall clock. Writes the column activities to SOLUTION and prints the
// status line.
#include "qp_driver_common.h"

#include <ClpSimplex.hpp>
#include <ClpSolve.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: clp_qp FILE.QPS SOLUTION [SECONDS]\n");
        return 2;
    }
    ClpSimplex model;
    model.setLogLevel(0);
    if (model.readMps(argv[1], true, false) != 0) {
        std::fprintf(stderr, "clp_qp: CLP could not read %s\n", argv[1]);
        return 1;
    }
    if (argc > 3) model.setMaximumSeconds(std::atof(argv[3]));
    ClpSolve options;
    options.setSolveType(ClpSolve::useBarrier);
    const auto start = std::chrono::steady_clock::now();
    model.initialSolve(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double* x = model.primalColumnSolution();
    qobench::writeSolution(argv[2], std::vector<double>(x, x + model.numberColumns()));
    static const char* names[] = {"optimal", "infeasible", "unbounded", "stopped", "errors"};
    const int status = model.status();
    qobench::printResult(status >= 0 && status <= 4 ? names[status] : "failed", seconds,
                         model.numberIterations());
    return 0;
}
