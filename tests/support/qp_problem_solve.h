#pragma once
// Test and benchmark support for QpProblem: solving one with doqp (through
// the doqp form: equality rows first, every finite side and bound a <= row)
// or, when it has equality rows and free columns only, with the equality-QP
// solver; and the optimality measures of a point of a QpProblem.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "containers/SparseMatrix.h"
#include "model/qp_problem_form.h"
#include "qp/QoQuadraticProgram.h"
#include "qp/presolve/QpPresolve.h"
#include "qp/presolve/equality_qp.h"

struct SolvedPoint {
    QoMathLA::QpPoint point;
    int status = 2;      // doqp's status; 0 for a solved equality QP, 2 when it failed
    int iterations = 0;
    bool direct = false; // solved by the equality-QP solver
};

inline QoMathLA::SparseMatrix<double> sparseOfCsr(const qoio::CsrMatrix& A)
{
    return QoMathLA::SparseMatrix<double>::fromCompressedRows(A.rows, A.cols, A.rowStart.data(),
                                                              A.colIndex.data(), A.value.data());
}

// With direct = false a problem without inequalities goes to doqp too
// (which throws the integer -1 for it).
inline SolvedPoint solveQpProblem(const QoMathLA::QpProblem& p, bool direct = true)
{
    SolvedPoint s;
    if (direct && QoMathLA::isEqualityQp(p)) {
        const QoMathLA::EqualityQpSolution e = QoMathLA::solveEqualityQp(p);
        s.direct = true;
        s.status = e.solved ? 0 : 2;
        s.point = {e.x, e.y, e.z};
        if (s.point.x.size() != static_cast<size_t>(p.variables())) s.point.x.assign(p.variables(), 0.0);
        if (s.point.y.size() != static_cast<size_t>(p.rows())) s.point.y.assign(p.rows(), 0.0);
        return s;
    }
    qoio::QpForm form = qoio::toQpForm(p);
    QoMathLA::SparseMatrix<double> Q = sparseOfCsr(form.Q), C = sparseOfCsr(form.C);
    QoMathLA::Vector<double> c(static_cast<int>(form.c.size()), form.c.data());
    QoMathLA::Vector<double> d(static_cast<int>(form.d.size()), form.d.data());
    QoMathLA::Vector<double> x, lambda;
    QoQuadraticProgram::doqp(Q, c, C, d, x, lambda, form.numEqualities, 0, s.iterations, s.status);
    std::vector<double> lam(lambda.getData(), lambda.getData() + lambda.getSize());
    s.point.x.assign(x.getData(), x.getData() + x.getSize());
    qoio::modelMultipliers(form, lam, p.rows(), p.variables(), s.point.y, s.point.z);
    return s;
}

// Optimality of (x, y, z) for p, each measure relative to the size of the
// terms it compares:
//   primal          violation of a side or bound / max(1, |side|, sum |a_ij x_j|)
//   stationarity    |P x + q + A'y + z|_j / (1 + |q_j| + sum |P_jk x_k| + sum |a_ij y_i| + |z_j|)
//   dualSign        a multiplier on a side that is infinite (y_i > 0 with u_i = inf, ...)
//                   / (1 + max |y|, |z|)
//   complementarity |multiplier| * distance to its side / ((1 + max |y|, |z|)(1 + |side|))
struct KktMeasures {
    double primal = 0.0, stationarity = 0.0, dualSign = 0.0, complementarity = 0.0;
    double worst() const { return std::max(std::max(primal, stationarity), std::max(dualSign, complementarity)); }
    std::string text() const
    {
        return "primal " + std::to_string(primal) + ", stationarity " + std::to_string(stationarity) +
               ", dual sign " + std::to_string(dualSign) + ", complementarity " + std::to_string(complementarity);
    }
};

inline KktMeasures kktMeasures(const QoMathLA::QpProblem& p, const QoMathLA::QpPoint& s)
{
    const int m = p.rows(), n = p.variables();
    KktMeasures k;
    std::vector<double> ax(m, 0.0), axSize(m, 0.0), g(n), gSize(n);
    for (int j = 0; j < n; ++j) {
        g[j] = p.q[j] + s.z[j];
        gSize[j] = 1.0 + std::fabs(p.q[j]) + std::fabs(s.z[j]);
    }
    for (int j = 0; j < n; ++j)
        for (int t = p.P.colStart[j]; t < p.P.colStart[j + 1]; ++t) {
            const int i = p.P.rowIndex[t];
            const double v = p.P.values[t];
            g[i] += v * s.x[j];
            gSize[i] += std::fabs(v * s.x[j]);
            if (i != j) {
                g[j] += v * s.x[i];
                gSize[j] += std::fabs(v * s.x[i]);
            }
        }
    for (int j = 0; j < n; ++j)
        for (int t = p.A.colStart[j]; t < p.A.colStart[j + 1]; ++t) {
            const int i = p.A.rowIndex[t];
            const double v = p.A.values[t];
            ax[i] += v * s.x[j];
            axSize[i] += std::fabs(v * s.x[j]);
            g[j] += v * s.y[i];
            gSize[j] += std::fabs(v * s.y[i]);
        }
    double dualSize = 1.0;
    for (double v : s.y) dualSize = std::max(dualSize, 1.0 + std::fabs(v));
    for (double v : s.z) dualSize = std::max(dualSize, 1.0 + std::fabs(v));
    auto side = [&](double value, double lo, double hi, double size, double mult) {
        const double scale = std::max(1.0, size);
        if (std::isfinite(lo)) k.primal = std::max(k.primal, (lo - value) / std::max(scale, std::fabs(lo)));
        if (std::isfinite(hi)) k.primal = std::max(k.primal, (value - hi) / std::max(scale, std::fabs(hi)));
        if (lo == hi) return;
        if (mult > 0) {
            if (!std::isfinite(hi)) k.dualSign = std::max(k.dualSign, mult / dualSize);
            else k.complementarity = std::max(k.complementarity, mult * std::fabs(hi - value) / (dualSize * (1.0 + std::fabs(hi))));
        } else if (mult < 0) {
            if (!std::isfinite(lo)) k.dualSign = std::max(k.dualSign, -mult / dualSize);
            else k.complementarity = std::max(k.complementarity, -mult * std::fabs(value - lo) / (dualSize * (1.0 + std::fabs(lo))));
        }
    };
    for (int i = 0; i < m; ++i) side(ax[i], p.l[i], p.u[i], axSize[i], s.y[i]);
    for (int j = 0; j < n; ++j) side(s.x[j], p.lb[j], p.ub[j], std::fabs(s.x[j]), s.z[j]);
    for (int j = 0; j < n; ++j) k.stationarity = std::max(k.stationarity, std::fabs(g[j]) / gSize[j]);
    return k;
}
