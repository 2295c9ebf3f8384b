/*
 * Generates dense test matrices and vectors from a seeded generator and measures results in the
 * infinity norm. The generators taking an rng advance the caller's generator, so the order of
 * calls decides the data; the seed overloads start a fresh one and repeat the same values. The
 * residual measure builds on both norms.
 */
#pragma once
// Small helpers shared by the dense tests: random matrices (entries uniform
// in [-1, 1], filled column by column) and norms.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "QoMathNumerics.h"

namespace qotest {

using QoMathLA::Matrix;
using QoMathLA::MatrixSoft;
using QoMathLA::Vector;
using QoMathLA::VectorSoft;

constexpr double kEps = std::numeric_limits<double>::epsilon();

inline Matrix<double> randomMatrix(int rows, int cols, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix<double> m(rows, cols);
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) m(i, j) = u(rng);
    return MatrixSoft<double>(m);
}

inline Vector<double> randomVector(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = u(rng);
    return VectorSoft<double>(v);
}

// The same from a generator of its own.
inline Matrix<double> randomMatrix(int rows, int cols, unsigned seed)
{
    std::mt19937 rng(seed);
    return randomMatrix(rows, cols, rng);
}

// For equal seeds this yields the first column of randomMatrix(n, cols, seed), so use different
// seeds for independent data.
inline Vector<double> randomVector(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    return randomVector(n, rng);
}

// Diagonally dominant, so well conditioned.
inline Matrix<double> wellConditioned(int n, std::mt19937& rng)
{
    Matrix<double> a = randomMatrix(n, n, rng);
    // Each diagonal entry lands in [n - 1, n + 1], while the n - 1 others in its row sum to at
    // most n - 1 in magnitude.
    for (int i = 0; i < n; ++i) a(i, i) += n;
    return MatrixSoft<double>(a);
}

// M'M + n I.
inline Matrix<double> spd(int n, std::mt19937& rng)
{
    Matrix<double> m = randomMatrix(n, n, rng);
    Matrix<double> a(n, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int k = 0; k < n; ++k) s += m(k, i) * m(k, j);
            // M'M has no negative eigenvalues, so adding n to the diagonal lifts them all to at
            // least n, up to rounding.
            a(i, j) = s + (i == j ? n : 0.0);
        }
    return MatrixSoft<double>(a);
}

inline double normInf(const Matrix<double>& a)
{
    double best = 0.0;
    for (int i = 0; i < a.getRows(); ++i) {
        double s = 0.0;
        for (int j = 0; j < a.getColumns(); ++j) s += std::fabs(a(i, j));
        // Largest row sum of magnitudes: rows (1, -2) and (0, 2.5) give 3. An empty matrix gives
        // 0.
        best = std::max(best, s);
    }
    return best;
}

inline double normInf(const Vector<double>& v)
{
    double best = 0.0;
    for (int i = 0; i < v.getSize(); ++i) best = std::max(best, std::fabs(v[i]));
    return best;
}

// ||A x - b|| / (n ||A|| ||x|| eps), infinity norms.
inline double scaledResidual(const Matrix<double>& a, const Vector<double>& x,
                             const Vector<double>& b)
{
    const int n = a.getRows();
    double r = 0.0;
    for (int i = 0; i < n; ++i) {
        double s = -b[i];
        for (int j = 0; j < a.getColumns(); ++j) s += a(i, j) * x[j];
        r = std::max(r, std::fabs(s));
    }
    const double scale = std::max(1, n) * normInf(a) * normInf(x) * kEps;
    // With a zero matrix or zero x the scale is 0, so the unscaled residual is returned instead of
    // dividing by zero.
    return scale > 0 ? r / scale : r;
}

}  // namespace qotest
