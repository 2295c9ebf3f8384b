// Activity bounds of the general rows over a node's box.
#include "mip/row_activity.h"

#include <cmath>

namespace QoMathLA {

namespace {

// Finds out from a node's box alone, without solving a relaxation, whether some general row is
// impossible to meet. The constructor keeps the nonzeros of A by row, and cannotMeet adds up the
// least and greatest value of each term. False proves nothing, since rows are judged one at a
// time.
constexpr double kFree = 1e20;
constexpr double kRelativeTol = 1e-6;

} // namespace

RowActivity::RowActivity(const Matrix<double>& A, const Vector<double>& b, int meq)
    : equalities(meq)
{
    const int m = A.getRows(), n = m > 0 ? A.getColumns() : 0;
    rowStart.push_back(0);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            if (A(i, j) == 0.0) continue;
            column.push_back(j);
            value.push_back(A(i, j));
        }
        rowStart.push_back(static_cast<int>(column.size()));
        rhs.push_back(b[i]);
    }
}

bool RowActivity::cannotMeet(const Vector<double>& lb, const Vector<double>& ub) const
{
    const int m = static_cast<int>(rhs.size());
    for (int i = 0; i < m; ++i) {
        double low = 0.0, high = 0.0, size = std::fabs(rhs[static_cast<size_t>(i)]);
        bool lowFinite = true, highFinite = true;
        for (int e = rowStart[static_cast<size_t>(i)]; e < rowStart[static_cast<size_t>(i) + 1]; ++e) {
            const double a = value[static_cast<size_t>(e)];
            const int j = column[static_cast<size_t>(e)];
            // A free side gives an infinite term whose sign follows a: with a = -2 and no upper
            // bound, atUpper is minus infinity.
            const double atLower = lb[j] > -kFree ? a * lb[j] : (a > 0 ? -HUGE_VAL : HUGE_VAL);
            const double atUpper = ub[j] < kFree ? a * ub[j] : (a > 0 ? HUGE_VAL : -HUGE_VAL);
            const double lo = std::fmin(atLower, atUpper), hi = std::fmax(atLower, atUpper);
            // One infinite term leaves that end of the row without a limit, so its sum is not
            // used.
            if (std::isfinite(lo)) low += lo; else lowFinite = false;
            if (std::isfinite(hi)) high += hi; else highFinite = false;
            if (std::isfinite(lo)) size += std::fabs(lo);
            if (std::isfinite(hi)) size += std::fabs(hi);
        }
        const double tol = kRelativeTol * std::fmax(1.0, size);
        const double b = rhs[static_cast<size_t>(i)];
        // For x1 + x2 <= 1 with both in [1, 2], low is 2 and tol is 7e-6, so the row fails. An
        // equality also fails when high stays below b.
        if (lowFinite && low > b + tol) return true;
        if (i < equalities && highFinite && high < b - tol) return true;
    }
    return false;
}

} // namespace QoMathLA
