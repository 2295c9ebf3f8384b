#pragma once
// Small dense QPs for the doqp tests, their sparse form, and the KKT
// measures of a returned solution in the caller's units.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "containers/SparseMatrix.h"
#include "qp/QoQuadraticProgram.h"

struct DenseQp {
    int n = 0, m = 0, meq = 0;
    std::vector<double> Q;  // n x n, row-major
    std::vector<double> c;  // n
    std::vector<double> C;  // m x n, row-major
    std::vector<double> d;  // m

    DenseQp() = default;
    DenseQp(int n_, int m_, int meq_)
        : n(n_), m(m_), meq(meq_), Q(n_ * n_, 0.0), c(n_, 0.0), C(m_ * n_, 0.0), d(m_, 0.0) {}
    double& q(int i, int j) { return Q[i * n + j]; }
    double& a(int i, int j) { return C[i * n + j]; }
};

inline QoMathLA::SparseMatrix<double> sparseOf(const std::vector<double>& dense, int rows, int cols)
{
    std::vector<int> ri, ci;
    std::vector<double> v;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (dense[i * cols + j] != 0.0) {
                ri.push_back(i);
                ci.push_back(j);
                v.push_back(dense[i * cols + j]);
            }
    return QoMathLA::SparseMatrix<double>::fromTriplets(rows, cols, static_cast<int>(v.size()),
                                                        ri.data(), ci.data(), v.data());
}

inline QoMathLA::Vector<double> vectorOf(const std::vector<double>& v)
{
    return QoMathLA::Vector<double>(static_cast<int>(v.size()), v.data());
}

// The problem in doqp's arguments.
struct SparseQp {
    QoMathLA::SparseMatrix<double> Q, C;
    QoMathLA::Vector<double> c, d;
    explicit SparseQp(const DenseQp& p)
        : Q(sparseOf(p.Q, p.n, p.n)), C(sparseOf(p.C, p.m, p.n)), c(vectorOf(p.c)), d(vectorOf(p.d)) {}
};

// KKT measures of (x, lambda), each relative to the size of the terms it
// balances, so that a solution accurate to the solver's tolerances gives
// small numbers whatever the data's scale.
struct Kkt {
    double stationarity = 0.0;     // |Qx + c + C'lambda| / (|Q||x| + |c| + |C'||lambda| + 1)
    double feasibility = 0.0;      // violation / (|C||x| + |d| + 1), rowwise
    double multiplierSign = 0.0;   // -min(0, lambda_i) / (|lambda| + 1) on inequality rows
    double complementarity = 0.0;  // |lambda_i (C_i x - d_i)| / ((|lambda| + 1)(|C_i||x| + |d_i| + 1))
    double objective = 0.0;        // 1/2 x'Qx + c'x
};

inline Kkt kktOf(const DenseQp& p, const QoMathLA::Vector<double>& x,
                 const QoMathLA::Vector<double>& lambda)
{
    Kkt k;
    double lamNorm = 0.0;
    for (int i = 0; i < p.m; ++i) lamNorm = std::max(lamNorm, std::fabs(lambda[i]));
    double xNorm = 0.0;
    for (int j = 0; j < p.n; ++j) xNorm = std::max(xNorm, std::fabs(x[j]));
    for (int j = 0; j < p.n; ++j) {
        double g = p.c[j], scale = std::fabs(p.c[j]) + 1.0;
        for (int l = 0; l < p.n; ++l) {
            g += p.Q[j * p.n + l] * x[l];
            scale += std::fabs(p.Q[j * p.n + l]) * xNorm;
        }
        for (int i = 0; i < p.m; ++i) {
            g += p.C[i * p.n + j] * lambda[i];
            scale += std::fabs(p.C[i * p.n + j]) * lamNorm;
        }
        k.stationarity = std::max(k.stationarity, std::fabs(g) / scale);
        k.objective += x[j] * (p.c[j] + 0.5 * [&] {
            double s = 0.0;
            for (int l = 0; l < p.n; ++l) s += p.Q[j * p.n + l] * x[l];
            return s;
        }());
    }
    for (int i = 0; i < p.m; ++i) {
        double r = -p.d[i], scale = std::fabs(p.d[i]) + 1.0;
        for (int j = 0; j < p.n; ++j) {
            r += p.C[i * p.n + j] * x[j];
            scale += std::fabs(p.C[i * p.n + j]) * xNorm;
        }
        const double violation = i < p.meq ? std::fabs(r) : std::max(0.0, r);
        k.feasibility = std::max(k.feasibility, violation / scale);
        if (i >= p.meq) {
            k.multiplierSign = std::max(k.multiplierSign, -std::min(0.0, lambda[i]) / (lamNorm + 1.0));
            k.complementarity = std::max(k.complementarity,
                                         std::fabs(lambda[i] * r) / ((lamNorm + 1.0) * scale));
        }
    }
    return k;
}

// A random convex QP with a strictly feasible point: Q = M'M with M of
// `rank` rows, C dense-ish at the given density, the equality rows through
// x0, the inequality rows at a positive distance from it, and the box
// -10 <= x <= 10 as inequality rows so that the problem is bounded.
inline DenseQp randomQp(int n, int meq, int nineqGeneral, int rank, double density, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int m = meq + nineqGeneral + 2 * n;
    DenseQp p(n, m, meq);
    std::vector<double> M(rank * n);
    for (double& v : M) v = u(gen);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int r = 0; r < rank; ++r) s += M[r * n + i] * M[r * n + j];
            p.q(i, j) = s;
        }
    for (double& v : p.c) v = 5.0 * u(gen);
    std::vector<double> x0(n);
    for (double& v : x0) v = u(gen);
    for (int i = 0; i < meq + nineqGeneral; ++i) {
        bool any = false;
        for (int j = 0; j < n; ++j)
            if (std::fabs(u(gen)) < density || (!any && j == n - 1)) {
                p.a(i, j) = u(gen);
                any = true;
            }
        double r = 0.0;
        for (int j = 0; j < n; ++j) r += p.a(i, j) * x0[j];
        p.d[i] = i < meq ? r : r + 0.5 * (u(gen) + 1.0) + 0.01;
    }
    for (int j = 0; j < n; ++j) {
        p.a(meq + nineqGeneral + 2 * j, j) = 1.0;
        p.d[meq + nineqGeneral + 2 * j] = 10.0;
        p.a(meq + nineqGeneral + 2 * j + 1, j) = -1.0;
        p.d[meq + nineqGeneral + 2 * j + 1] = 10.0;
    }
    return p;
}

struct QpRun {
    QoMathLA::Vector<double> x, lambda;
    int iterations = -1, status = -99, returned = -99;
};

inline QpRun solve(const DenseQp& p, int printLevel = 0)
{
    SparseQp s(p);
    QpRun r;
    r.returned = QoQuadraticProgram::doqp(s.Q, s.c, s.C, s.d, r.x, r.lambda, p.meq, printLevel,
                                          r.iterations, r.status);
    return r;
}
