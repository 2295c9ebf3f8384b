/*
 * Takes a model to a two-sided problem and from there to the one-sided form with equalities first,
 * and evaluates the two-sided objective. The first conversion settles the sense of the objective
 * and the infinity threshold, so the second can assume minimisation and true infinities. P holds
 * one triangle only, which both the second conversion and the evaluation make up for by counting
 * off-diagonal entries twice.
 */
#include "model/qp_problem_form.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qoio {

using QoMathLA::CscMatrix;
using QoMathLA::QpProblem;

namespace {

const double inf = std::numeric_limits<double>::infinity();

// Compressed columns from triplets; duplicates are summed. With upperOnly
// only entries with row <= column are kept.
CscMatrix columnsOf(int rows, int cols, const Triplets& t, double scale, bool upperOnly)
{
    std::vector<std::vector<std::pair<int, double>>> byCol(static_cast<size_t>(cols));
    for (size_t k = 0; k < t.size(); ++k) {
        // Entries below the diagonal are dropped, not mirrored, so an off-diagonal term has to be
        // present above the diagonal to survive.
        if (upperOnly && t.row[k] > t.col[k]) continue;
        byCol[static_cast<size_t>(t.col[k])].push_back({t.row[k], scale * t.value[k]});
    }
    CscMatrix a;
    a.rows = rows;
    a.cols = cols;
    a.colStart.assign(1, 0);
    for (auto& col : byCol) {
        std::sort(col.begin(), col.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& e : col) {
            // colStart.back() is the start of the column being built, so the size test is true
            // only once that column has an entry. This stops a first entry from being added to the
            // previous column's last one when both lie in the same row.
            if (!a.rowIndex.empty() && static_cast<int>(a.rowIndex.size()) > a.colStart.back() &&
                a.rowIndex.back() == e.first)
                a.values.back() += e.second;
            else {
                a.rowIndex.push_back(e.first);
                a.values.push_back(e.second);
            }
        }
        a.colStart.push_back(static_cast<int>(a.rowIndex.size()));
    }
    return a;
}

} // namespace

QpProblem toQpProblem(const QpModel& model, double infinity)
{
    const int m = model.numRows(), n = model.numCols();
    const double sign = model.maximize ? -1.0 : 1.0;
    QpProblem p;
    p.P = columnsOf(n, n, model.Q, sign, true);
    p.A = columnsOf(m, n, model.A, 1.0, false);
    p.c0 = sign * model.c0;
    // Storing true infinities frees later code from knowing the threshold. With 1e20, a limit of
    // 1e30 becomes inf and -1e20 becomes -inf.
    auto limit = [infinity](double v) { return v >= infinity ? inf : v <= -infinity ? -inf : v; };
    for (int j = 0; j < n; ++j) {
        p.q.push_back(sign * model.c[static_cast<size_t>(j)]);
        double lo = limit(model.colLower[static_cast<size_t>(j)]), up = limit(model.colUpper[static_cast<size_t>(j)]);
        // The relaxed range must contain zero: 3 to 10 becomes 0 to 10, and an infinite upper
        // bound stays infinite.
        if (model.isSemiContinuous[static_cast<size_t>(j)]) {
            lo = std::min(lo, 0.0);
            up = std::max(up, 0.0);
        }
        p.lb.push_back(lo);
        p.ub.push_back(up);
    }
    for (int i = 0; i < m; ++i) {
        p.l.push_back(limit(model.rowLower[static_cast<size_t>(i)]));
        p.u.push_back(limit(model.rowUpper[static_cast<size_t>(i)]));
    }
    return p;
}

QpForm toQpForm(const QpProblem& problem)
{
    const int m = problem.rows(), n = problem.variables();
    // objectiveSign keeps its default of 1, so evaluateObjective on this form gives the minimised
    // value, which for a maximised model is the negated objective.
    QpForm form;
    form.constant = problem.c0;
    form.c = problem.q;
    // Q: both triangles by rows
    Triplets q;
    for (int j = 0; j < n; ++j)
        for (int k = problem.P.colStart[j]; k < problem.P.colStart[j + 1]; ++k) {
            const int i = problem.P.rowIndex[k];
            q.add(i, j, problem.P.values[k]);
            // The diagonal is left out here, or it would count twice. An entry 4 at (0, 1) is
            // stored at (0, 1) and (1, 0). A P that held both triangles would come out doubled.
            if (i != j) q.add(j, i, problem.P.values[k]);
        }
    {
        // Entries are sorted but not merged: mirrored ones lie below the diagonal and cannot meet
        // those of the upper triangle. Duplicates within P would stay separate entries.
        std::vector<std::vector<std::pair<int, double>>> rows(static_cast<size_t>(n));
        for (size_t k = 0; k < q.size(); ++k) rows[static_cast<size_t>(q.row[k])].push_back({q.col[k], q.value[k]});
        form.Q.rows = form.Q.cols = n;
        for (auto& r : rows) {
            std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& e : r) {
                form.Q.colIndex.push_back(e.first);
                form.Q.value.push_back(e.second);
            }
            form.Q.rowStart.push_back(static_cast<int>(form.Q.colIndex.size()));
        }
    }
    // A by rows
    std::vector<std::vector<std::pair<int, double>>> rows(static_cast<size_t>(m));
    // Going through the columns in ascending order leaves each row already sorted by column, as
    // CsrMatrix requires, so no sort follows.
    for (int j = 0; j < n; ++j)
        for (int k = problem.A.colStart[j]; k < problem.A.colStart[j + 1]; ++k)
            rows[static_cast<size_t>(problem.A.rowIndex[k])].push_back({j, problem.A.values[k]});

    CsrMatrix& C = form.C;
    C.cols = n;
    auto addRow = [&](int i, double sign, double rhs) {
        for (const auto& e : rows[static_cast<size_t>(i)]) {
            C.colIndex.push_back(e.first);
            C.value.push_back(sign * e.second);
        }
        C.rowStart.push_back(static_cast<int>(C.colIndex.size()));
        // Adding 0.0 turns a negative zero into a plain one; a lower limit of 0 with sign -1 would
        // otherwise leave -0.0 in d.
        form.d.push_back(sign * rhs + 0.0);
        form.origin.push_back({false, i, sign});
    };
    auto addBound = [&](int j, double sign, double rhs) {
        C.colIndex.push_back(j);
        C.value.push_back(sign);
        C.rowStart.push_back(static_cast<int>(C.colIndex.size()));
        form.d.push_back(sign * rhs + 0.0);
        form.origin.push_back({true, j, sign});
    };
    // Equal limits alone are not enough, since two infinities of the same sign also compare equal
    // and cannot serve as a right-hand side.
    for (int i = 0; i < m; ++i)
        if (problem.l[i] == problem.u[i] && std::isfinite(problem.u[i])) addRow(i, 1.0, problem.u[i]);
    for (int j = 0; j < n; ++j)
        if (problem.lb[j] == problem.ub[j] && std::isfinite(problem.ub[j])) addBound(j, 1.0, problem.ub[j]);
    // Taken between the two groups of loops, while d holds equalities alone.
    form.numEqualities = static_cast<int>(form.d.size());
    for (int i = 0; i < m; ++i) {
        if (problem.l[i] == problem.u[i] && std::isfinite(problem.u[i])) continue;
        if (std::isfinite(problem.u[i])) addRow(i, 1.0, problem.u[i]);
        if (std::isfinite(problem.l[i])) addRow(i, -1.0, problem.l[i]);
    }
    // Bounds 0 to inf give the single row -x_j <= 0, and a free column gives none, so the form can
    // end up without inequalities.
    for (int j = 0; j < n; ++j) {
        if (problem.lb[j] == problem.ub[j] && std::isfinite(problem.ub[j])) continue;
        if (std::isfinite(problem.ub[j])) addBound(j, 1.0, problem.ub[j]);
        if (std::isfinite(problem.lb[j])) addBound(j, -1.0, problem.lb[j]);
    }
    C.rows = static_cast<int>(form.d.size());
    return form;
}

double evaluateObjective(const QpProblem& problem, const std::vector<double>& x)
{
    if (x.size() != static_cast<size_t>(problem.variables()))
        throw std::invalid_argument("evaluateObjective: x has the wrong length");
    double f = problem.c0, quad = 0.0;
    for (int j = 0; j < problem.variables(); ++j) {
        f += problem.q[j] * x[j];
        for (int k = problem.P.colStart[j]; k < problem.P.colStart[j + 1]; ++k) {
            const int i = problem.P.rowIndex[k];
            // An entry off the diagonal stands for (i, j) and (j, i), hence the weight 2. With 4
            // at (0, 1) and x = (1, 2), quad is 16 and the term adds 8.
            quad += (i == j ? 1.0 : 2.0) * x[i] * problem.P.values[k] * x[j];
        }
    }
    return f + 0.5 * quad;
}

} // namespace qoio
