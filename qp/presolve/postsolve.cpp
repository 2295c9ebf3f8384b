// Postsolve: the reduced problem's (x, y, z) placed in the original's
// indices, then the presolve steps undone in reverse order. Every undone
// step leaves a point that is optimal for the problem as it was before
// that step; entries of rows and columns not restored yet are zero, which
// is exactly their share in the costs and sides of that problem.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "qp/presolve/QpPresolve.h"

namespace QoMathLA {

namespace {

// The rows of a (compressed columns, rows x cols) as compressed rows.
void compressedRows(const CscMatrix& a, int rows, int cols, std::vector<int>& start,
                    std::vector<int>& col, std::vector<double>& val)
{
    start.assign(rows + 1, 0);
    for (int k = 0; k < a.nonzeros(); ++k) ++start[a.rowIndex[k] + 1];
    for (int i = 0; i < rows; ++i) start[i + 1] += start[i];
    col.resize(a.nonzeros());
    val.resize(a.nonzeros());
    std::vector<int> at(start.begin(), start.end() - 1);
    for (int j = 0; j < cols; ++j)
        for (int k = a.colStart[j]; k < a.colStart[j + 1]; ++k) {
            const int t = at[a.rowIndex[k]]++;
            col[t] = j;
            val[t] = a.values[k];
        }
}

} // namespace

void PresolveRows::build(const QpProblem& p)
{
    compressedRows(p.A, p.rows(), p.variables(), aRowStart, aRowCol, aRowVal);
    compressedRows(p.P, p.variables(), p.variables(), rowStart, rowCol, rowVal);
}

namespace {

// P x + A'y in column j, with P given by its upper triangle (both parts).
struct Gradient {
    const QpProblem& p;
    const PresolveRows& r;

    double operator()(int j, const std::vector<double>& x, const std::vector<double>& y) const
    {
        double g = 0.0;
        for (int k = p.P.colStart[j]; k < p.P.colStart[j + 1]; ++k) g += p.P.values[k] * x[p.P.rowIndex[k]];
        for (int k = r.rowStart[j]; k < r.rowStart[j + 1]; ++k)
            if (r.rowCol[k] != j) g += r.rowVal[k] * x[r.rowCol[k]];
        for (int k = p.A.colStart[j]; k < p.A.colStart[j + 1]; ++k) g += p.A.values[k] * y[p.A.rowIndex[k]];
        return g;
    }

    double activity(int i, const std::vector<double>& x) const
    {
        double a = 0.0;
        for (int k = r.aRowStart[i]; k < r.aRowStart[i + 1]; ++k) a += r.aRowVal[k] * x[r.aRowCol[k]];
        return a;
    }
};

double entry(const CscMatrix& A, int i, int j)
{
    const auto first = A.rowIndex.begin() + A.colStart[j], last = A.rowIndex.begin() + A.colStart[j + 1];
    const auto it = std::lower_bound(first, last, i);
    return it != last && *it == i ? A.values[it - A.rowIndex.begin()] : 0.0;
}

} // namespace

QpPoint QpPresolve::postsolve(const std::vector<double>& xr, const std::vector<double>& yr,
                              const std::vector<double>& zr) const
{
    QpPoint s;
    postsolve(xr, yr, zr, s);
    return s;
}

void QpPresolve::postsolve(const std::vector<double>& xr, const std::vector<double>& yr,
                           const std::vector<double>& zr, QpPoint& s) const
{
    if (!presolved_) throw std::invalid_argument("QpPresolve::postsolve: no presolved problem");
    if (xr.size() != columnMap_.size() || zr.size() != columnMap_.size() || yr.size() != rowMap_.size())
        throw std::invalid_argument("QpPresolve::postsolve: x, y, z do not match the reduced problem");
    const QpProblem& p = original_;
    s.x.assign(p.variables(), 0.0);
    s.z.assign(p.variables(), 0.0);
    s.y.assign(p.rows(), 0.0);
    for (size_t k = 0; k < columnMap_.size(); ++k) {
        s.x[columnMap_[k]] = xr[k];
        s.z[columnMap_[k]] = zr[k];
    }
    for (size_t k = 0; k < rowMap_.size(); ++k) s.y[rowMap_[k]] = yr[k];

    const Gradient gradient{p, rows_};
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        const PresolveStep& st = *it;
        switch (st.rule) {
        case PresolveRule::BoundsCheck:  // never a step
            break;
        case PresolveRule::EmptyRow:
        case PresolveRule::RedundantRow:
        case PresolveRule::DependentRow:
            s.y[st.row] = 0.0;
            break;
        case PresolveRule::FixedColumn:
        case PresolveRule::EmptyColumn:
            s.x[st.col] = st.value;
            s.z[st.col] = -(st.qStage + gradient(st.col, s.x, s.y));
            break;
        case PresolveRule::SingletonRow: {
            const double zj = s.z[st.col];
            if ((zj > 0 && st.upperTightened) || (zj < 0 && st.lowerTightened)) {
                s.y[st.row] = zj / st.coef;
                s.z[st.col] = 0.0;
            }
            break;
        }
        case PresolveRule::DuplicateRow: {
            const double yi = s.y[st.other];
            if ((yi > 0 && st.upperTightened) || (yi < 0 && st.lowerTightened)) {
                s.y[st.row] = yi / st.coef;
                s.y[st.other] = 0.0;
            }
            break;
        }
        case PresolveRule::ForcingRow: {
            // the smallest |y| of the row's side that gives every fixed
            // column a bound multiplier of the sign of its bound
            double y = 0.0;
            for (int k = st.first; k < st.first + st.count; ++k) {
                const int j = forcedColumns_[k];
                if (j < 0) continue;  // fixed before: no sign to keep
                const double ratio = s.z[j] / entry(p.A, st.row, j);
                y = st.side > 0 ? std::max(y, ratio) : std::min(y, ratio);
            }
            for (int k = st.first; k < st.first + st.count; ++k) {
                const int j = forcedColumns_[k] < 0 ? -forcedColumns_[k] - 1 : forcedColumns_[k];
                s.z[j] -= entry(p.A, st.row, j) * y;
            }
            s.y[st.row] = y;
            break;
        }
        case PresolveRule::FreeColumnSingleton: {
            const double rest = gradient.activity(st.row, s.x) - st.coef * s.x[st.col];
            const double y = -st.qStage / st.coef;
            // y != 0: the row at the side the cost pushes it to; y = 0: the
            // activity nearest to the rest that the sides allow
            const double target = y != 0.0 ? st.value : std::min(std::max(rest, st.lower), st.upper);
            s.x[st.col] = (target - rest) / st.coef;
            s.y[st.row] = y;
            s.z[st.col] = 0.0;
            break;
        }
        }
    }
}

} // namespace QoMathLA
