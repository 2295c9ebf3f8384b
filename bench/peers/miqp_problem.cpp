/*
 * Reads a dense mixed-integer QP from whitespace-separated numbers, evaluates its objective at a
 * point and prints a result as one JSON line. The reader takes the values in a fixed order and
 * throws when one is missing.
 */
#include "miqp_problem.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace qobench {

double MiqpProblem::objective(const double* x) const
{
    double f = 0.0;
    for (int i = 0; i < n; ++i) {
        double qx = 0.0;
        for (int j = 0; j < n; ++j) qx += Q[static_cast<size_t>(i) * n + j] * x[j];
        // The half applies to the quadratic part only: n = 1, Q = 2, c = -3, x = 2 gives qx = 4
        // and f = 2 * (2 - 3) = -2.
        f += x[i] * (0.5 * qx + c[i]);
    }
    return f;
}

MiqpProblem readMiqp(const std::string& path)
{
    std::ifstream in(path);
    MiqpProblem p;
    if (!(in >> p.n >> p.m) || p.n <= 0 || p.m < 0) throw std::runtime_error("cannot read " + path);
    auto read = [&](std::vector<double>& v, size_t count) {
        v.resize(count);
        for (double& x : v)
            if (!(in >> x)) throw std::runtime_error("truncated " + path);
    };
    const size_t n = static_cast<size_t>(p.n), m = static_cast<size_t>(p.m);
    read(p.Q, n * n);
    read(p.c, n);
    read(p.lower, n);
    read(p.upper, n);
    std::vector<double> kind;
    read(kind, n);
    // Read as doubles because the lambda fills only such vectors, then converted to int.
    p.kind.assign(kind.begin(), kind.end());
    read(p.A, m * n);
    read(p.b, m);
    return p;
}

void printMiqpResult(const std::string& status, double seconds, double objective, int nodes,
                     const std::vector<double>& x)
{
    std::printf("{\"status\": \"%s\", \"seconds\": %.9g, \"objective\": %.17g, \"nodes\": %d, \"x\": [",
                status.c_str(), seconds, objective, nodes);
    for (size_t k = 0; k < x.size(); ++k) std::printf(k ? ", %.17g" : "%.17g", x[k]);
    std::printf("]}\n");
}

} // namespace qobench
