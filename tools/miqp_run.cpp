#include "miqp_run.h"

#include "tool_error.h"

#include "QoMathNumerics.h"
#include "io/qp_form.h"
#include "mip/IntegerProgram.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

using namespace QoMathLA;

namespace qomath_tool {

namespace {

std::string number(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

} // namespace

MiqpRunResult runMiqp(const qoio::QpModel& model, const std::string& name, double freeBound)
{
    MiqpRunResult out;
    const int n = model.numCols();
    const double sign = model.maximize ? -1.0 : 1.0;

    std::vector<double> lower(model.colLower), upper(model.colUpper);
    std::vector<int> kinds(static_cast<size_t>(n), 0);
    for (int j = 0; j < n; ++j) {
        const size_t u = static_cast<size_t>(j);
        const std::string& col = model.colNames[u];
        const bool integer = model.isInteger[u], semi = model.isSemiContinuous[u];
        kinds[u] = semi ? 2 : integer ? 1 : 0;
        if (integer || semi) {
            if (!std::isfinite(lower[u]) || !std::isfinite(upper[u]))
                throw UsageError(name + ": " + (semi ? "semi-continuous" : "integer") + " column " + col +
                                 " needs finite bounds, found [" + number(lower[u]) + ", " + number(upper[u]) +
                                 "]; give it bounds in the BOUNDS section");
            if (lower[u] > upper[u])
                throw UsageError(name + ": column " + col + " has a lower bound " + number(lower[u]) +
                                 " above its upper bound " + number(upper[u]));
            continue;
        }
        if (!std::isfinite(lower[u])) {
            lower[u] = std::min(-freeBound, std::isfinite(upper[u]) ? upper[u] - freeBound : -freeBound);
            out.warnings.push_back("continuous column " + col + " has no finite lower bound; " + number(lower[u]) +
                                   " is used (--free-bound)");
        }
        if (!std::isfinite(upper[u])) {
            upper[u] = std::max(freeBound, lower[u] + freeBound);
            out.warnings.push_back("continuous column " + col + " has no finite upper bound; " + number(upper[u]) +
                                   " is used (--free-bound)");
        }
    }

    // Rows as a x <= b.
    std::vector<std::vector<std::pair<int, double>>> byRow(static_cast<size_t>(model.numRows()));
    for (size_t k = 0; k < model.A.size(); ++k)
        byRow[static_cast<size_t>(model.A.row[k])].push_back({model.A.col[k], model.A.value[k]});
    std::vector<std::pair<int, double>> sides;  // (model row, +1 upper side / -1 lower side)
    for (int i = 0; i < model.numRows(); ++i) {
        if (std::isfinite(model.rowUpper[static_cast<size_t>(i)])) sides.push_back({i, 1.0});
        if (std::isfinite(model.rowLower[static_cast<size_t>(i)])) sides.push_back({i, -1.0});
    }
    const int m = static_cast<int>(sides.size());
    Matrix<double> A(m, n), Q(n, n);
    A.fill(0.0);
    Q.fill(0.0);
    Vector<double> b(m);
    for (int r = 0; r < m; ++r) {
        const auto [i, s] = sides[static_cast<size_t>(r)];
        for (const auto& [j, v] : byRow[static_cast<size_t>(i)]) A(r, j) += s * v;
        b[r] = s > 0 ? model.rowUpper[static_cast<size_t>(i)] : -model.rowLower[static_cast<size_t>(i)];
    }
    for (size_t k = 0; k < model.Q.size(); ++k) Q(model.Q.row[k], model.Q.col[k]) += sign * model.Q.value[k];
    Vector<double> c(n), xlb(n, lower.data()), xub(n, upper.data());
    for (int j = 0; j < n; ++j) c[j] = sign * model.c[static_cast<size_t>(j)];
    Vector<int> kind(n, kinds.data());

    IntegerProgram program(Q, c, xub, xlb, A, b, kind);
    int nodes = 0;
    auto start = std::chrono::steady_clock::now();
    Vector<double> x(program.solve(nodes));
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.nodes = nodes;
    char logName[32];
    std::snprintf(logName, sizeof logName, "ip%8.8d.dat", ipLogCounter.load());  // the log this solve wrote
    out.logFile = logName;

    out.x.resize(static_cast<size_t>(x.getSize()));
    out.found = x.getSize() == n;
    for (int j = 0; j < x.getSize(); ++j) {
        out.x[static_cast<size_t>(j)] = x[j];
        if (!(std::fabs(x[j]) < 1e19)) out.found = false;  // the solver's "no incumbent" marks every entry 1e20
    }
    if (!out.found) return out;

    out.objective = qoio::evaluateObjective(model, out.x);
    for (int i = 0; i < model.numRows(); ++i) {
        double ax = 0.0;
        for (const auto& [j, v] : byRow[static_cast<size_t>(i)]) ax += v * out.x[static_cast<size_t>(j)];
        out.primalResidual = std::max({out.primalResidual, ax - model.rowUpper[static_cast<size_t>(i)],
                                       model.rowLower[static_cast<size_t>(i)] - ax});
    }
    for (int j = 0; j < n; ++j) {
        const size_t u = static_cast<size_t>(j);
        const double v = out.x[u];
        double violation = std::max(v - model.colUpper[u], model.colLower[u] - v);
        if (model.isSemiContinuous[u] && std::fabs(v) <= 1e-7) violation = std::fabs(v);  // the "off" value of a semi-continuous column
        out.primalResidual = std::max(out.primalResidual, violation);
        if (model.isInteger[u]) out.integrality = std::max(out.integrality, std::fabs(v - std::round(v)));
    }
    return out;
}

} // namespace qomath_tool
