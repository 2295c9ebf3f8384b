// qp_check FILE.QPS SOLUTION: judges a solution given in the model's column
// order, whichever solver produced it. Prints the model's objective and the
// relative primal residual
//
//     max violation of rowLower <= Ax <= rowUpper and colLower <= x <= colUpper
//     / max(1, ||Ax||_inf, ||x||_inf).
#include "qp_driver_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qp_check FILE.QPS SOLUTION\n");
        return 2;
    }
    try {
        const qoio::QpModel model = qobench::loadProblem(argv[1]).model;
        const std::vector<double> x = qobench::readSolution(argv[2]);
        const int n = model.numCols(), m = model.numRows();
        if (static_cast<int>(x.size()) != n) {
            std::printf("{\"error\": \"solution has %zu values for %d columns\"}\n", x.size(), n);
            return 1;
        }
        std::vector<double> ax(static_cast<size_t>(m), 0.0);
        for (size_t k = 0; k < model.A.size(); ++k)
            ax[static_cast<size_t>(model.A.row[k])] += model.A.value[k] * x[static_cast<size_t>(model.A.col[k])];
        double violation = 0.0, size = 1.0;
        bool finite = true;
        auto account = [&](double v, double lo, double up) {
            finite = finite && std::isfinite(v);
            violation = std::max({violation, lo - v, v - up});
            size = std::max(size, std::fabs(v));
        };
        for (int i = 0; i < m; ++i) account(ax[i], model.rowLower[i], model.rowUpper[i]);
        for (int j = 0; j < n; ++j) account(x[j], model.colLower[j], model.colUpper[j]);
        const double objective = qoio::evaluateObjective(model, x);
        if (!finite || !std::isfinite(objective)) {
            std::printf("{\"error\": \"non-finite solution\"}\n");
            return 1;
        }
        std::printf("{\"objective\": %.17g, \"primal_residual\": %.6g}\n", objective, violation / size);
        return 0;
    } catch (const std::exception& e) {
        std::printf("{\"error\": \"%s\"}\n", e.what());
        return 1;
    }
}
