#pragma once
// Small QpProblems written densely, for the presolve tests: one per rule
// (with its optimum derived by hand) and one per way of being infeasible.
#include <cmath>
#include <limits>
#include <vector>

#include "qp/QpProblem.h"
#include "qp/presolve/QpPresolve.h"

constexpr double kInf = std::numeric_limits<double>::infinity();

// P (n x n, row-major, symmetric: its upper triangle is used), A (m x n,
// row-major); zeros are not stored.
inline QoMathLA::QpProblem denseProblem(int m, int n, const std::vector<double>& P, const std::vector<double>& q,
                                        const std::vector<double>& A, const std::vector<double>& l,
                                        const std::vector<double>& u, const std::vector<double>& lb,
                                        const std::vector<double>& ub, double c0 = 0.0)
{
    QoMathLA::QpProblem p;
    p.P.rows = p.P.cols = n;
    p.A.rows = m;
    p.A.cols = n;
    p.P.colStart.assign(1, 0);
    p.A.colStart.assign(1, 0);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i <= j; ++i)
            if (P[i * n + j] != 0.0) {
                p.P.rowIndex.push_back(i);
                p.P.values.push_back(P[i * n + j]);
            }
        p.P.colStart.push_back(static_cast<int>(p.P.rowIndex.size()));
        for (int i = 0; i < m; ++i)
            if (A[i * n + j] != 0.0) {
                p.A.rowIndex.push_back(i);
                p.A.values.push_back(A[i * n + j]);
            }
        p.A.colStart.push_back(static_cast<int>(p.A.rowIndex.size()));
    }
    p.q = q;
    p.l = l;
    p.u = u;
    p.lb = lb;
    p.ub = ub;
    p.c0 = c0;
    return p;
}

inline bool sameProblem(const QoMathLA::QpProblem& a, const QoMathLA::QpProblem& b)
{
    auto same = [](const QoMathLA::CscMatrix& x, const QoMathLA::CscMatrix& y) {
        return x.rows == y.rows && x.cols == y.cols && x.colStart == y.colStart && x.rowIndex == y.rowIndex &&
               x.values == y.values;
    };
    return same(a.P, b.P) && same(a.A, b.A) && a.q == b.q && a.c0 == b.c0 && a.l == b.l && a.u == b.u &&
           a.lb == b.lb && a.ub == b.ub;
}

namespace QoMathLA {

// One problem per rule, each with its optimum derived by hand.
struct RuleCase {
    const char* name;
    PresolveRule rule;  // must remove at least one row or column
    QpProblem problem;
    double optimum;     // derived by hand
    QpPresolveStatus status;  // SolvedToNothing: required; Reduced: it may also go to nothing
};

inline std::vector<RuleCase> ruleCases()
{
    const double I = kInf;
    std::vector<RuleCase> c;
    // min 1/2(x0^2 + x1^2) + x2^2 - x0 - x1 - 8 x2, x0 + x1 <= 1, an empty row
    // -1 <= 0 <= 2; x2 in no row: x2 = 3 (its minimiser 4 clipped), x0 = x1 = 1/2.
    const QpProblem emptyLines = denseProblem(2, 3, {1, 0, 0, 0, 1, 0, 0, 0, 2}, {-1, -1, -8}, {1, 1, 0, 0, 0, 0},
                                              {-I, -1}, {1, 2}, {0, 0, 0}, {10, 10, 3});
    c.push_back({"empty row", PresolveRule::EmptyRow, emptyLines, -15.75, QpPresolveStatus::Reduced});
    c.push_back({"empty column", PresolveRule::EmptyColumn, emptyLines, -15.75, QpPresolveStatus::Reduced});
    // 1/2 x'Px with P = [2 0 1; 0 2 0; 1 0 2], x2 = 1 fixed, x0 + x1 + x2 >= 3,
    // x0 - x2 <= 5: x = (0.75, 1.25, 1), objective 3.875.
    c.push_back({"fixed column", PresolveRule::FixedColumn,
                 denseProblem(2, 3, {2, 0, 1, 0, 2, 0, 1, 0, 2}, {0, 0, 0}, {1, 1, 1, 1, 0, -1}, {3, -I}, {I, 5},
                              {-10, -10, 1}, {10, 10, 1}),
                 3.875, QpPresolveStatus::Reduced});
    // 1/2(x0^2 + x1^2) - 10 x0 - x1, 2 x0 <= 4, -3 x1 >= -1.5, x0 + x1 <= 10:
    // x = (2, 0.5), objective -18.375; both singleton rows carry a multiplier.
    c.push_back({"singleton row", PresolveRule::SingletonRow,
                 denseProblem(3, 2, {1, 0, 0, 1}, {-10, -1}, {2, 0, 0, -3, 1, 1}, {-I, -1.5, -I}, {4, I, 10},
                              {0, 0}, {5, 5}),
                 -18.375, QpPresolveStatus::Reduced});
    // x0 + x1 <= 0 with x0, x1 >= 0 forces both to 0 although the costs push
    // them up; x1 + x2 >= 1 then gives x2 = 1: objective x2^2 = 1.
    c.push_back({"forcing row, upper side", PresolveRule::ForcingRow,
                 denseProblem(2, 3, {0, 0, 0, 0, 0, 0, 0, 0, 2}, {-1, -2, 0}, {1, 1, 0, 0, 1, 1}, {-I, 1}, {0, I},
                              {0, 0, 0}, {4, 4, 4}),
                 1.0, QpPresolveStatus::Reduced});
    // the same row written -x0 - x1 >= 0
    c.push_back({"forcing row, lower side", PresolveRule::ForcingRow,
                 denseProblem(2, 3, {0, 0, 0, 0, 0, 0, 0, 0, 2}, {-1, -2, 0}, {-1, -1, 0, 0, 1, 1}, {0, 1}, {I, I},
                              {0, 0, 0}, {4, 4, 4}),
                 1.0, QpPresolveStatus::Reduced});
    // x0 + x1 <= 10 is implied by x in [0, 1]^2; x0 + 2 x1 in [-1, 2.5] has an
    // implied lower side; 1/2|x|^2 - 2 x0 - 3 x1: x = (0.9, 0.8), -3.475.
    c.push_back({"redundant row", PresolveRule::RedundantRow,
                 denseProblem(3, 2, {1, 0, 0, 1}, {-2, -3}, {1, 1, 1, -1, 1, 2}, {-I, -0.5, -1}, {10, I, 2.5},
                              {0, 0}, {1, 1}),
                 -3.475, QpPresolveStatus::Reduced});
    // x0 + 2 x1 <= 4 and 2 x0 + 4 x1 <= 6: the second is the binding one;
    // 1/2|x|^2 - 2 x0 - 3 x1: x = (1, 1), objective -4.
    c.push_back({"duplicate row", PresolveRule::DuplicateRow,
                 denseProblem(2, 2, {1, 0, 0, 1}, {-2, -3}, {1, 2, 2, 4}, {-I, -I}, {4, 6}, {0, 0}, {10, 10}),
                 -4.0, QpPresolveStatus::Reduced});
    // the same with the binding copy written -x0 - 2 x1 >= -3
    c.push_back({"duplicate row, negative multiple", PresolveRule::DuplicateRow,
                 denseProblem(2, 2, {1, 0, 0, 1}, {-2, -3}, {1, 2, -1, -2}, {-I, -3}, {4, I}, {0, 0}, {10, 10}),
                 -4.0, QpPresolveStatus::Reduced});
    // x0 + x1 + x2 = 3, x0 - x1 = 0, 2 x0 + x2 = 3 (the sum of the others),
    // x >= 0, 1/2|x|^2: x = (1, 1, 1), objective 1.5.
    c.push_back({"dependent equality row", PresolveRule::DependentRow,
                 denseProblem(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1, 1, -1, 0, 2, 0, 1}, {3, 0, 3},
                              {3, 0, 3}, {0, 0, 0}, {I, I, I}),
                 1.5, QpPresolveStatus::Reduced});
    // x2 free and only in x0 + x1 + x2 >= 1 with cost x2: the row holds at 1;
    // with x0 + x1 <= 1.5: x = (0.75, 0.75, -0.5), objective 0.0625.
    c.push_back({"free column singleton", PresolveRule::FreeColumnSingleton,
                 denseProblem(2, 3, {1, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1, 1, 0}, {1, -I}, {I, 1.5},
                              {0, 0, -I}, {5, 5, I}),
                 0.0625, QpPresolveStatus::Reduced});
    // no inequality at all: x0 + x1 + x2 = 3, x2 + x3 = 1, 2 x0 = 2, every
    // column free, 1/2(x0^2 + x1^2 + x2^2) + x3. Presolve leaves x1 + x2 = 2
    // over free columns (solved by one KKT factorization):
    // x = (1, 0.5, 1.5, -0.5), objective 1.25.
    c.push_back({"equality rows and free columns only", PresolveRule::FreeColumnSingleton,
                 denseProblem(3, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 1},
                              {1, 1, 1, 0, 0, 0, 1, 1, 2, 0, 0, 0}, {3, 1, 2}, {3, 1, 2}, {-I, -I, -I, -I},
                              {I, I, I, I}),
                 1.25, QpPresolveStatus::Reduced});
    // 2 x0 = 4 and x1 = 1 fix everything; x0 + x1 <= 5 is then empty:
    // x0^2 + x0 x1 + x0 + x1 + 0.5 at (2, 1) = 9.5.
    c.push_back({"presolves to nothing", PresolveRule::SingletonRow,
                 denseProblem(2, 2, {2, 1, 1, 0}, {1, 1}, {2, 0, 1, 1}, {4, -I}, {4, 5}, {-I, 1}, {I, 1}, 0.5), 9.5,
                 QpPresolveStatus::SolvedToNothing});
    return c;
}

// Infeasible problems, each with the rule that must find it.
struct InfeasibleCase {
    const char* name;
    QpProblem problem;
    PresolveRule rule;
    std::vector<int> rows;  // acceptable rows named (empty: none)
    int column;             // column named, -1 for none
};

inline std::vector<InfeasibleCase> infeasibleCases()
{
    const double I = kInf;
    std::vector<InfeasibleCase> c;
    // row 1 has no entries and needs 1 <= 0
    c.push_back({"empty row", denseProblem(2, 2, {1, 0, 0, 1}, {0, 0}, {1, 1, 0, 0}, {-I, 1}, {1, 2}, {0, 0}, {1, 1}),
                 PresolveRule::EmptyRow, {1}, -1});
    // 2 x1 >= 10 with x1 <= 3
    c.push_back({"singleton row crossing a bound",
                 denseProblem(2, 2, {1, 0, 0, 1}, {0, 0}, {1, 1, 0, 2}, {-I, 10}, {4, I}, {0, 0}, {3, 3}),
                 PresolveRule::SingletonRow, {1}, 1});
    // x0 + x1 >= 10 with x in [0, 1]^2
    c.push_back({"row beyond its activity bounds",
                 denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {10}, {I}, {0, 0}, {1, 1}), PresolveRule::ForcingRow,
                 {0}, -1});
    // x0 + x1 <= 1 and 2 x0 + 2 x1 >= 6, x free
    c.push_back({"duplicate rows with disjoint sides",
                 denseProblem(2, 2, {1, 0, 0, 1}, {0, 0}, {1, 1, 2, 2}, {-I, 6}, {1, I}, {-I, -I}, {I, I}),
                 PresolveRule::DuplicateRow, {1}, -1});
    // x0 + x1 + x2 = 3, x0 - x1 = 0, 2 x0 + x2 = 4 (the sum of the others is 3)
    c.push_back({"inconsistent dependent equality rows",
                 denseProblem(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1, 1, -1, 0, 2, 0, 1}, {3, 0, 4},
                              {3, 0, 4}, {0, 0, 0}, {I, I, I}),
                 PresolveRule::DependentRow, {0, 1, 2}, -1});
    // bounds crossing in the data
    c.push_back({"crossing bounds",
                 denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {-I}, {1}, {0, 2}, {1, 1}),
                 PresolveRule::BoundsCheck, {}, 1});
    c.push_back({"crossing sides",
                 denseProblem(2, 2, {1, 0, 0, 1}, {0, 0}, {1, 1, 1, -1}, {-I, 3}, {1, 2}, {0, 0}, {1, 1}),
                 PresolveRule::BoundsCheck, {1}, -1});
    // a column fixed at infinity
    c.push_back({"column fixed at infinity",
                 denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {-I}, {1}, {0, I}, {1, I}),
                 PresolveRule::FixedColumn, {}, 1});
    // fixing x1 = 2 leaves the singleton row x0 <= -1 with x0 >= 0
    c.push_back({"infeasible after substitution",
                 denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {-I}, {1}, {0, 2}, {5, 2}),
                 PresolveRule::SingletonRow, {0}, 0});
    // x0 + x1 + x2 >= 10 with x in [0, 1]^3 and x1 + x2 <= 5: the first row
    // is beyond its activity bounds after the second is found redundant
    c.push_back({"activity bounds over three columns",
                 denseProblem(2, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1, 0, 1, 1}, {10, -I}, {I, 5},
                              {0, 0, 0}, {1, 1, 1}),
                 PresolveRule::ForcingRow, {0}, -1});
    return c;
}

} // namespace QoMathLA
