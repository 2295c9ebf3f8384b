#pragma once
// Small QpProblems written densely, for the presolve tests.
#include <cmath>
#include <limits>
#include <vector>

#include "qp/QpProblem.h"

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
