#pragma once
#include <string>
#include <vector>

// A small dense convex MIQP as miqp_generate.py writes it:
//   minimise 1/2 x'Qx + c'x  subject to  A x <= b,  lower <= x <= upper,
//   x_i integer where kind[i] = 1.
namespace qobench {

struct MiqpProblem {
    int n = 0, m = 0;
    std::vector<double> Q;  // n x n by rows
    std::vector<double> c, lower, upper;
    std::vector<int> kind;
    std::vector<double> A;  // m x n by rows
    std::vector<double> b;

    double objective(const double* x) const;
};

MiqpProblem readMiqp(const std::string& path);

// {"status": ..., "seconds": ..., "objective": ..., "nodes": ...} and the
// point, each value on the same line after "x".
void printMiqpResult(const std::string& status, double seconds, double objective, int nodes,
                     const std::vector<double>& x);

} // namespace qobench
