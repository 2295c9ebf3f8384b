/*
 * Rewrites a quadratic model with two-sided limits as a minimisation over one-sided rows,
 * equalities first, and maps multipliers back. toQpForm compresses the triplets by rows, then
 * appends to C, d and origin in lockstep, so that entry k of each describes converted row k.
 * modelMultipliers depends on that pairing. The sign kept in the form lets evaluateObjective
 * return the same value from the form as from the model.
 */
#include "model/qp_form.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qoio {

// Compressed rows from triplets; duplicates are summed.
static CsrMatrix compress(int rows, int cols, const Triplets& t, double scale)
{
    CsrMatrix a;
    a.rows = rows;
    a.cols = cols;
    // Counts are stored one place up, so the running sums turn count[i] into the first slot of row
    // i and count[i + 1] into its end. Triplet rows 1, 0, 1 give 0, 1, 2 and then 0, 1, 3: row 0
    // owns slot 0, row 1 owns slots 1 and 2.
    std::vector<int> count(static_cast<size_t>(rows) + 1, 0);
    for (int i : t.row) ++count[static_cast<size_t>(i) + 1];
    for (int i = 0; i < rows; ++i) count[static_cast<size_t>(i) + 1] += count[static_cast<size_t>(i)];
    // These are moving write positions; count itself must stay intact, because the sort below
    // still reads the row limits from it.
    std::vector<int> next(count.begin(), count.end() - 1);
    std::vector<std::pair<int, double>> slots(t.size());
    for (size_t k = 0; k < t.size(); ++k)
        slots[static_cast<size_t>(next[static_cast<size_t>(t.row[k])]++)] = {t.col[k], scale * t.value[k]};
    a.rowStart.assign(1, 0);
    for (int i = 0; i < rows; ++i) {
        auto first = slots.begin() + count[static_cast<size_t>(i)], last = slots.begin() + count[static_cast<size_t>(i) + 1];
        std::sort(first, last, [](const auto& p, const auto& q) { return p.first < q.first; });
        for (auto it = first; it != last; ++it) {
            // rowStart.back() is still the start of the current row, so the size test asks whether
            // this row has an entry yet. Without it, a row beginning with the column that ended
            // the previous row would be added into that row. Duplicates that cancel remain as a
            // stored zero.
            if (!a.colIndex.empty() && static_cast<int>(a.colIndex.size()) > a.rowStart.back() &&
                a.colIndex.back() == it->first) {
                a.value.back() += it->second;
                continue;
            }
            a.colIndex.push_back(it->first);
            a.value.push_back(it->second);
        }
        a.rowStart.push_back(static_cast<int>(a.colIndex.size()));
    }
    return a;
}

QpForm toQpForm(const QpModel& model, double infinity)
{
    const int m = model.numRows(), n = model.numCols();
    QpForm form;
    form.objectiveSign = model.maximize ? -1.0 : 1.0;
    form.Q = compress(n, n, model.Q, form.objectiveSign);
    form.c.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) form.c[static_cast<size_t>(j)] = form.objectiveSign * model.c[static_cast<size_t>(j)];
    form.constant = form.objectiveSign * model.c0;

    CsrMatrix A = compress(m, n, model.A, 1.0);
    auto finite = [&](double v) { return std::fabs(v) < infinity; };
    // The bounds are copied so that the model stays unchanged. Relaxing has to precede the
    // equality test: a semi-continuous column with both bounds 5 becomes 0 to 5 and gives two
    // inequalities, not x_j = 5.
    std::vector<double> lo(model.colLower), up(model.colUpper);
    for (int j = 0; j < n; ++j) {
        if (!model.isSemiContinuous[static_cast<size_t>(j)]) continue;
        lo[static_cast<size_t>(j)] = std::min(lo[static_cast<size_t>(j)], 0.0);
        up[static_cast<size_t>(j)] = std::max(up[static_cast<size_t>(j)], 0.0);
    }

    CsrMatrix& C = form.C;
    C.cols = n;
    // Appends sign * a_i x against sign * rhs; the caller passes the limit as the model has it. A
    // lower limit 2 with sign -1 becomes -a_i x <= -2. A row without nonzeros still gets its
    // rowStart entry, which keeps C aligned with d and origin.
    auto addModelRow = [&](int i, double sign, double rhs) {
        for (int p = A.rowStart[static_cast<size_t>(i)]; p < A.rowStart[static_cast<size_t>(i) + 1]; ++p) {
            C.colIndex.push_back(A.colIndex[static_cast<size_t>(p)]);
            C.value.push_back(sign * A.value[static_cast<size_t>(p)]);
        }
        C.rowStart.push_back(static_cast<int>(C.colIndex.size()));
        form.d.push_back(sign * rhs + 0.0);  // + 0.0: no negative zeros
        form.origin.push_back({false, i, sign});
    };
    auto addBoundRow = [&](int j, double sign, double rhs) {
        C.colIndex.push_back(j);
        C.value.push_back(sign);
        C.rowStart.push_back(static_cast<int>(C.colIndex.size()));
        form.d.push_back(sign * rhs + 0.0);  // + 0.0: no negative zeros
        form.origin.push_back({true, j, sign});
    };

    // The comparison is exact: limits that differ only in the last digit become two inequalities
    // further down.
    for (int i = 0; i < m; ++i)
        if (model.rowLower[static_cast<size_t>(i)] == model.rowUpper[static_cast<size_t>(i)] &&
            finite(model.rowUpper[static_cast<size_t>(i)]))
            addModelRow(i, 1.0, model.rowUpper[static_cast<size_t>(i)]);
    for (int j = 0; j < n; ++j)
        if (lo[static_cast<size_t>(j)] == up[static_cast<size_t>(j)] && finite(up[static_cast<size_t>(j)]))
            addBoundRow(j, 1.0, up[static_cast<size_t>(j)]);
    // The size of d is the number of equalities only at this point, so no inequality may be
    // appended earlier.
    form.numEqualities = static_cast<int>(form.d.size());

    for (int i = 0; i < m; ++i) {
        double l = model.rowLower[static_cast<size_t>(i)], u = model.rowUpper[static_cast<size_t>(i)];
        // Rows taken in the first pass must be skipped, or each equality would return as two
        // opposing inequalities. A row with no finite limit adds nothing.
        if (l == u && finite(u)) continue;
        if (finite(u)) addModelRow(i, 1.0, u);
        if (finite(l)) addModelRow(i, -1.0, l);
    }
    for (int j = 0; j < n; ++j) {
        double l = lo[static_cast<size_t>(j)], u = up[static_cast<size_t>(j)];
        if (l == u && finite(u)) continue;
        if (finite(u)) addBoundRow(j, 1.0, u);
        if (finite(l)) addBoundRow(j, -1.0, l);
    }
    C.rows = static_cast<int>(form.d.size());
    return form;
}

double evaluateObjective(const QpModel& model, const std::vector<double>& x)
{
    if (x.size() != static_cast<size_t>(model.numCols()))
        throw std::invalid_argument("evaluateObjective: x has " + std::to_string(x.size()) + " entries, expected " +
                                    std::to_string(model.numCols()));
    double f = model.c0, quad = 0.0;
    for (size_t j = 0; j < x.size(); ++j) f += model.c[j] * x[j];
    // Each triplet counts once, so duplicates add up without merging, and an off-diagonal term
    // needs both of its triangles stored. With ones at (0, 1) and (1, 0) and x = (2, 3), quad is
    // 12 and the term adds 6.
    for (size_t k = 0; k < model.Q.size(); ++k)
        quad += x[static_cast<size_t>(model.Q.row[k])] * model.Q.value[k] * x[static_cast<size_t>(model.Q.col[k])];
    return f + 0.5 * quad;
}

double evaluateObjective(const QpForm& form, const std::vector<double>& w)
{
    if (w.size() != form.c.size())
        throw std::invalid_argument("evaluateObjective: w has " + std::to_string(w.size()) + " entries, expected " +
                                    std::to_string(form.c.size()));
    double f = form.constant, quad = 0.0;
    for (size_t j = 0; j < w.size(); ++j) f += form.c[j] * w[j];
    for (int i = 0; i < form.Q.rows; ++i)
        for (int p = form.Q.rowStart[static_cast<size_t>(i)]; p < form.Q.rowStart[static_cast<size_t>(i) + 1]; ++p)
            quad += w[static_cast<size_t>(i)] * form.Q.value[static_cast<size_t>(p)] *
                    w[static_cast<size_t>(form.Q.colIndex[static_cast<size_t>(p)])];
    // Q, c and the constant already carry the sign, so applying it again restores the model's
    // units. Maximising 3x at x = 2 is held as c = -3, which gives f = -6 and returns 6.
    return form.objectiveSign * (f + 0.5 * quad);
}

void modelMultipliers(const QpForm& form, const std::vector<double>& lambda, int numRows, int numCols,
                      std::vector<double>& y, std::vector<double>& z)
{
    if (lambda.size() != form.origin.size())
        throw std::invalid_argument("modelMultipliers: lambda has " + std::to_string(lambda.size()) +
                                    " entries, expected " + std::to_string(form.origin.size()));
    // Clamping at zero keeps a negative count from turning into a huge size in the cast.
    y.assign(static_cast<size_t>(std::max(numRows, 0)), 0.0);
    z.assign(static_cast<size_t>(std::max(numCols, 0)), 0.0);
    for (size_t k = 0; k < lambda.size(); ++k) {
        const RowOrigin& o = form.origin[k];
        std::vector<double>& target = o.isColumnBound ? z : y;
        if (o.index < 0 || static_cast<size_t>(o.index) >= target.size())
            throw std::invalid_argument("modelMultipliers: the form has more rows or columns than given");
        // A two-sided row or column receives two terms, upper minus lower: multipliers 0 and 3
        // give -3. Rows and columns that produced no converted row keep the zero set above.
        target[static_cast<size_t>(o.index)] += o.sign * lambda[k];
    }
}

} // namespace qoio
