/*
 * Checks the column bounds of a parsed model, copies its rows and objective into dense arrays,
 * runs the branch and bound on them, and tests the returned point against the model. Input that
 * cannot be solved as given throws UsageError before the search starts, while a search without an
 * acceptable point returns found = false and a reason. The solver minimises, so its bound is
 * negated for a maximised model. Bounds added for free columns live in working copies; the final
 * tests use the model's own bounds.
 */
#include "miqp_run.h"

#include "tool_error.h"

#include "QoMathNumerics.h"
#include "model/qp_form.h"
#include "mip/IntegerProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace QoMathLA;

namespace qomath_tool {

namespace {

// For messages only: %g keeps six significant digits and prints an infinite bound as inf.
std::string number(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

} // namespace

MiqpRunResult runMiqp(const qoio::QpModel& model, const std::string& name, const MiqpRunOptions& options)
{
    const double freeBound = options.freeBound;
    MiqpRunResult out;
    const int n = model.numCols();
    if (n == 0) throw UsageError(name + ": the problem has no columns");
    // The negated comparison refuses a NaN too; exactly kMaxFreeBound is still accepted.
    if (!(freeBound <= kMaxFreeBound))
        throw UsageError("--free-bound " + number(freeBound) + " is above " + number(kMaxFreeBound) +
                         ", beyond which the solver's scaling no longer resolves the objective");
    // Turns the solver's bound back into the model's sense: for a maximised model a bound of -5
    // from the solver becomes 5.
    const double sign = model.maximize ? -1.0 : 1.0;

    std::vector<double> lower(model.colLower), upper(model.colUpper);
    std::vector<int> kinds(static_cast<size_t>(n), 0);
    for (int j = 0; j < n; ++j) {
        const size_t u = static_cast<size_t>(j);
        const std::string& col = model.colNames[u];
        const bool integer = model.isInteger[u], semi = model.isSemiContinuous[u];
        // The solver's column codes: 0 continuous, 1 integer, 2 semi-continuous. A column with
        // both flags is passed as semi-continuous.
        kinds[u] = semi ? 2 : integer ? 1 : 0;
        // Equal bounds pass, so a fixed column is allowed.
        if (lower[u] > upper[u])
            throw UsageError(name + ": column " + col + " has a lower bound " + number(lower[u]) +
                             " above its upper bound " + number(upper[u]));
        if (integer || semi) {
            if (!std::isfinite(lower[u]) || !std::isfinite(upper[u]))
                throw UsageError(name + ": " + (semi ? "semi-continuous" : "integer") + " column " + col +
                                 " needs finite bounds, found [" + number(lower[u]) + ", " + number(upper[u]) +
                                 "]; give it bounds in the BOUNDS section");
            // Integer and semi-continuous columns never receive the free bound; they have finite
            // bounds of their own by now.
            continue;
        }
        if (!(freeBound > 0)) continue;
        if (!std::isfinite(lower[u])) {
            // Stays at least freeBound below a finite upper bound, so the bounds cannot cross.
            // With freeBound = 100, an upper bound of 5 gives -100, while an upper bound of -500
            // gives -600.
            lower[u] = std::min(-freeBound, std::isfinite(upper[u]) ? upper[u] - freeBound : -freeBound);
            out.warnings.push_back("continuous column " + col + " has no finite lower bound; " + number(lower[u]) +
                                   " is used (--free-bound)");
        }
        if (!std::isfinite(upper[u])) {
            // lower[u] is finite here, either from the model or from the step above, so this step
            // must come second. With freeBound = 100, a lower bound of 500 gives 600, and a column
            // free on both sides ends up with [-100, 100].
            upper[u] = std::max(freeBound, lower[u] + freeBound);
            out.warnings.push_back("continuous column " + col + " has no finite upper bound; " + number(upper[u]) +
                                   " is used (--free-bound)");
        }
    }

    // The rows as the solver takes them (model/qp_form.h): equalities first,
    // then each other row's finite sides as a x <= b; the columns' bounds
    // stay bounds of the program, so the form is made without them.
    qoio::QpModel rowsOnly = model;
    std::fill(rowsOnly.colLower.begin(), rowsOnly.colLower.end(), -INFINITY);
    std::fill(rowsOnly.colUpper.begin(), rowsOnly.colUpper.end(), INFINITY);
    std::fill(rowsOnly.isSemiContinuous.begin(), rowsOnly.isSemiContinuous.end(), 0);
    const qoio::QpForm form = qoio::toQpForm(rowsOnly);
    const int m = form.C.rows, equalities = form.numEqualities;
    // Dense storage grows with n * n: 10000 columns need 800 MB for Q alone. Both matrices are
    // zeroed because the loops below write only the stored entries.
    Matrix<double> A(m, n), Q(n, n);
    A.fill(0.0);
    Q.fill(0.0);
    Vector<double> b(m, form.d.data());
    // The entries of row r are those from rowStart[r] up to, but not including, rowStart[r + 1].
    // With rowStart = {0, 2, 3}, row 0 has entries 0 and 1, and row 1 has entry 2. Values are
    // assigned, not added, so each position must be stored once.
    for (int r = 0; r < m; ++r)
        for (int p = form.C.rowStart[static_cast<size_t>(r)]; p < form.C.rowStart[static_cast<size_t>(r) + 1]; ++p)
            A(r, form.C.colIndex[static_cast<size_t>(p)]) = form.C.value[static_cast<size_t>(p)];
    for (int i = 0; i < n; ++i)
        for (int p = form.Q.rowStart[static_cast<size_t>(i)]; p < form.Q.rowStart[static_cast<size_t>(i) + 1]; ++p)
            Q(i, form.Q.colIndex[static_cast<size_t>(p)]) = form.Q.value[static_cast<size_t>(p)];
    // Made from the working copies, so any free bounds set above reach the solver.
    Vector<double> c(n, form.c.data()), xlb(n, lower.data()), xub(n, upper.data());
    Vector<int> kind(n, kinds.data());

    // The upper bounds come before the lower ones. Both have the same type, so the compiler would
    // not notice a swap.
    IntegerProgram program(Q, c, xub, xlb, A, b, kind);
    MiqpSettings settings;
    // Only a count is passed, which works because the form puts the equalities first.
    settings.equalityRows = equalities;
    settings.objectiveConstant = form.constant;
    // A negative limit leaves the solver's own default in place.
    if (options.nodeLimit >= 0) settings.nodeLimit = options.nodeLimit;
    if (options.timeLimit >= 0) settings.timeLimit = options.timeLimit;
    settings.relativeGap = options.relativeGap;
    if (options.log.empty()) {
        settings.log = NodeLogTarget::folder;
        settings.logPath = ".";
    } else if (options.log == "none") {
        settings.log = NodeLogTarget::none;
    } else {
        settings.log = NodeLogTarget::file;
        settings.logPath = options.log;
    }
    const MiqpResult r = program.solve(settings);
    out.seconds = r.seconds;
    out.nodes = r.nodes;
    out.status = miqpStatusName(r.status);
    out.logFile = r.logFile;
    // The search for "./" is tied to position 0, so only a leading one is removed:
    // ./ip00000001.dat becomes ip00000001.dat, while ../a.dat stays as it is.
    if (out.logFile.rfind("./", 0) == 0) out.logFile.erase(0, 2);
    // A missing log is only a warning; the result of the search still stands.
    if (options.log != "none" && out.logFile.empty()) out.warnings.push_back("the node log could not be written");
    out.found = r.found;
    out.bestBound = sign * r.bestBound;
    out.gap = r.gap;
    if (!out.found) {
        // A search stopped by a limit gets the general message below, even when the root
        // relaxation was not solved, because the limit and not the relaxation ended it.
        const bool limited = r.status == MiqpStatus::nodeLimit || r.status == MiqpStatus::timeLimit;
        if (!limited && !r.rootRelaxationSolved) {
            // the search ended on the continuous problem, not on the integers
            if (r.status == MiqpStatus::infeasible)
                out.failure = "the relaxation failed: its rows and bounds have no common point";
            else if (r.status == MiqpStatus::unbounded)
                out.failure = "the relaxation failed: it is unbounded";
            else
                out.failure = "the relaxation failed: the interior-point method ended without a usable answer (" +
                              out.status + ")";
        } else
            out.failure = "no integer-feasible point found (" + std::to_string(out.nodes) + " nodes, " + out.status + ")";
        return out;
    }
    out.x = r.x;

    // Evaluated on the original model, so unlike the bound it needs no sign change.
    out.objective = qoio::evaluateObjective(model, out.x);
    // The model's rows are recomputed from its own entries, not from the solver's matrix. Entries
    // for the same position add up.
    std::vector<double> ax(static_cast<size_t>(model.numRows()), 0.0);
    for (size_t k = 0; k < model.A.size(); ++k)
        ax[static_cast<size_t>(model.A.row[k])] += model.A.value[k] * out.x[static_cast<size_t>(model.A.col[k])];
    // An infinite side gives minus infinity and never wins the maximum. For a row 2 <= a x <= 5
    // with a x = 5.5 the candidates are 0.5 and -3.5, so the violation is 0.5.
    for (int i = 0; i < model.numRows(); ++i)
        out.primalResidual = std::max({out.primalResidual, ax[static_cast<size_t>(i)] - model.rowUpper[static_cast<size_t>(i)],
                                       model.rowLower[static_cast<size_t>(i)] - ax[static_cast<size_t>(i)]});
    for (int j = 0; j < n; ++j) {
        const size_t u = static_cast<size_t>(j);
        const double v = out.x[u];
        double violation = std::max(v - model.colUpper[u], model.colLower[u] - v);
        // With bounds [2, 10], x = 0 would otherwise count as a violation of 2, although it is a
        // permitted value of such a column.
        if (model.isSemiContinuous[u] && std::fabs(v) <= 1e-7) violation = std::fabs(v);  // the "off" value of a semi-continuous column
        out.primalResidual = std::max(out.primalResidual, violation);
        // Only recorded for the caller; it does not decide whether the point is accepted.
        if (model.isInteger[u]) out.integrality = std::max(out.integrality, std::fabs(v - std::round(v)));
    }
    // Infinite sides are skipped, since one would make the allowed violation infinite. If the
    // largest finite magnitude is 1000, scale is 1001 and a violation up to 1.001e-3 is accepted.
    double scale = 1.0;
    for (size_t i = 0; i < model.rowLower.size(); ++i)
        for (double v : {model.rowLower[i], model.rowUpper[i]})
            if (std::isfinite(v)) scale = std::max(scale, 1.0 + std::fabs(v));
    for (int j = 0; j < n; ++j)
        for (double v : {model.colLower[static_cast<size_t>(j)], model.colUpper[static_cast<size_t>(j)]})
            if (std::isfinite(v)) scale = std::max(scale, 1.0 + std::fabs(v));
    if (!(out.primalResidual <= kResidualTolerance * scale)) {
        const bool anyInteger = std::any_of(kinds.begin(), kinds.end(), [](int k) { return k != 0; });
        // x, objective and primalResidual stay filled for a refused point, so callers must test
        // found before using them.
        out.found = false;
        out.failure = std::string(anyInteger ? "the point found" : "the relaxation's point") +
                      " violates a row or bound by " + number(out.primalResidual) + " (allowed " +
                      number(kResidualTolerance * scale) + ")";
    }
    return out;
}

} // namespace qomath_tool
