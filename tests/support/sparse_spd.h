#pragma once
// Sparse symmetric positive-definite test matrices in compressed-row form
// (0-based, both triangles stored, columns increasing in each row), and the
// backward error of a solution.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace qotest {

struct Csr {
    int n = 0;
    std::vector<int> start{0};
    std::vector<int> col;
    std::vector<double> val;
};

// From a map of (row, col) -> value, rows in order.
inline Csr csrFrom(int n, const std::map<std::pair<int, int>, double>& entries)
{
    Csr a;
    a.n = n;
    a.start.assign(n + 1, 0);
    for (const auto& e : entries) {
        ++a.start[e.first.first + 1];
        a.col.push_back(e.first.second);
        a.val.push_back(e.second);
    }
    for (int i = 0; i < n; ++i) a.start[i + 1] += a.start[i];
    return a;
}

// Five-point (2-D) or seven-point (3-D) Laplacian on an nx x ny x nz grid.
inline Csr gridLaplacian(int nx, int ny, int nz = 1)
{
    const int n = nx * ny * nz;
    std::map<std::pair<int, int>, double> e;
    const int dims = nz > 1 ? 3 : 2;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int i = x + nx * (y + ny * z);
                e[{i, i}] = 2.0 * dims;
                if (x > 0) e[{i, i - 1}] = e[{i - 1, i}] = -1.0;
                if (y > 0) e[{i, i - nx}] = e[{i - nx, i}] = -1.0;
                if (z > 0) e[{i, i - nx * ny}] = e[{i - nx * ny, i}] = -1.0;
            }
    return csrFrom(n, e);
}

// M'M + I with M an m x n matrix holding about `perRow` random entries per row.
inline Csr randomNormalMatrix(int m, int n, int perRow, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, n - 1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::map<int, double>> rows(m);
    for (auto& r : rows)
        for (int k = 0; k < perRow; ++k) r[pick(rng)] = u(rng);
    std::map<std::pair<int, int>, double> e;
    for (int i = 0; i < n; ++i) e[{i, i}] = 1.0;
    for (const auto& r : rows)
        for (const auto& a : r)
            for (const auto& b : r) e[{a.first, b.first}] += a.second * b.second;
    return csrFrom(n, e);
}

// ||b - A x||_inf / (||A||_inf ||x||_inf + ||b||_inf).
inline double backwardError(const Csr& a, const double* x, const double* b)
{
    double r = 0.0, an = 0.0, xn = 0.0, bn = 0.0;
    for (int i = 0; i < a.n; ++i) {
        double s = b[i], row = 0.0;
        for (int p = a.start[i]; p < a.start[i + 1]; ++p) {
            s -= a.val[p] * x[a.col[p]];
            row += std::fabs(a.val[p]);
        }
        r = std::max(r, std::fabs(s));
        an = std::max(an, row);
        xn = std::max(xn, std::fabs(x[i]));
        bn = std::max(bn, std::fabs(b[i]));
    }
    return r / (an * xn + bn);
}

} // namespace qotest
