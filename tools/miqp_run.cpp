#include "miqp_run.h"

#include "output_file.h"
#include "tool_error.h"

#include "QoMathNumerics.h"
#include "model/qp_form.h"
#include "mip/IntegerProgram.h"
#include "qp/QoQuadraticProgram.h"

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

// The root relaxation as the branch and bound solves it: the rows
// [A; I; -I] x <= [b; xub; -xlb]. Returns doqp's status.
int rootRelaxationStatus(const Matrix<double>& Q, const Vector<double>& c, const Matrix<double>& A,
                         const Vector<double>& b, const Vector<double>& xlb, const Vector<double>& xub)
{
    const int n = c.getSize(), m = A.getRows();
    Matrix<double> identity;
    identity.setIdentity(n);
    Matrix<double> C = m > 0 ? Matrix<double>(A.appendToBottom(identity).appendToBottom(-identity))
                             : Matrix<double>(identity.appendToBottom(-identity));
    SparseMatrix<double> Qs(Q), Cs(C);
    Vector<double> d(m + 2 * n), cc(c), x, lambda;
    for (int i = 0; i < m; ++i) d[i] = b[i];
    for (int i = 0; i < n; ++i) {
        d[m + i] = xub[i];
        d[m + n + i] = -xlb[i];
    }
    int iterations = 0, status = 0;
    const int numEqualities = 0, printLevel = 0;
    QoQuadraticProgram::doqp(Qs, cc, Cs, d, x, lambda, numEqualities, printLevel, iterations, status);
    return status;
}

const char* relaxationStatusMeaning(int status)
{
    switch (status) {
    case 1: return "the interior-point method reached its iteration limit";
    case 2: return "the interior-point method failed: the rows and bounds may have no common point";
    default: return "the interior-point method failed";
    }
}

} // namespace

MiqpRunResult runMiqp(const qoio::QpModel& model, const std::string& name, double freeBound)
{
    MiqpRunResult out;
    const int n = model.numCols();
    if (n == 0) throw UsageError(name + ": the problem has no columns");
    if (!(freeBound <= kMaxFreeBound))
        throw UsageError("--free-bound " + number(freeBound) + " is above " + number(kMaxFreeBound) +
                         ", beyond which the solver's scaling no longer resolves the objective");
    const double sign = model.maximize ? -1.0 : 1.0;

    std::vector<double> lower(model.colLower), upper(model.colUpper);
    std::vector<int> kinds(static_cast<size_t>(n), 0);
    for (int j = 0; j < n; ++j) {
        const size_t u = static_cast<size_t>(j);
        const std::string& col = model.colNames[u];
        const bool integer = model.isInteger[u], semi = model.isSemiContinuous[u];
        kinds[u] = semi ? 2 : integer ? 1 : 0;
        if (lower[u] > upper[u])
            throw UsageError(name + ": column " + col + " has a lower bound " + number(lower[u]) +
                             " above its upper bound " + number(upper[u]));
        if (integer || semi) {
            if (!std::isfinite(lower[u]) || !std::isfinite(upper[u]))
                throw UsageError(name + ": " + (semi ? "semi-continuous" : "integer") + " column " + col +
                                 " needs finite bounds, found [" + number(lower[u]) + ", " + number(upper[u]) +
                                 "]; give it bounds in the BOUNDS section");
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
    {
        // A semi-continuous column relaxes to the hull of {0} and its range.
        Vector<double> lo(n, lower.data()), up(n, upper.data());
        for (int j = 0; j < n; ++j)
            if (kinds[static_cast<size_t>(j)] == 2) {
                lo[j] = std::min(0.0, lo[j]);
                up[j] = std::max(0.0, up[j]);
            }
        out.relaxationStatus = rootRelaxationStatus(Q, c, A, b, lo, up);
    }
    auto start = std::chrono::steady_clock::now();
    Vector<double> x(program.solve(nodes));
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.nodes = nodes;
    char logName[32];
    std::snprintf(logName, sizeof logName, "ip%8.8d.dat", ipLogCounter.load());  // the log this solve wrote
    out.logFile = logName;
    if (!isRegularFile(out.logFile)) {
        out.warnings.push_back(logNotWritten(out.logFile));
        out.logFile.clear();
    }

    out.x.resize(static_cast<size_t>(x.getSize()));
    out.found = x.getSize() == n;
    for (int j = 0; j < x.getSize(); ++j) {
        out.x[static_cast<size_t>(j)] = x[j];
        if (!(std::fabs(x[j]) < 1e19)) out.found = false;  // the solver's "no incumbent" marks every entry 1e20
    }
    const bool anyInteger = std::any_of(kinds.begin(), kinds.end(), [](int k) { return k != 0; });
    if (out.relaxationStatus >= 1) {
        out.found = false;
        out.failure = std::string("the relaxation failed: ") + relaxationStatusMeaning(out.relaxationStatus) +
                      " (status " + std::to_string(out.relaxationStatus) + ")";
        return out;
    }
    if (!out.found) {
        out.failure = "no integer-feasible point found (" + std::to_string(out.nodes) + " nodes)";
        return out;
    }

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
    double scale = 1.0;
    for (size_t i = 0; i < model.rowLower.size(); ++i)
        for (double v : {model.rowLower[i], model.rowUpper[i]})
            if (std::isfinite(v)) scale = std::max(scale, 1.0 + std::fabs(v));
    for (int j = 0; j < n; ++j)
        for (double v : {model.colLower[static_cast<size_t>(j)], model.colUpper[static_cast<size_t>(j)]})
            if (std::isfinite(v)) scale = std::max(scale, 1.0 + std::fabs(v));
    if (!(out.primalResidual <= kResidualTolerance * scale)) {
        out.found = false;
        out.failure = std::string(anyInteger ? "the point found" : "the relaxation's point") +
                      " violates a row or bound by " + number(out.primalResidual) + " (allowed " +
                      number(kResidualTolerance * scale) + ")";
    }
    return out;
}

} // namespace qomath_tool
