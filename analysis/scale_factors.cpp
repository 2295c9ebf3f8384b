// Row and column scale factors of a gain matrix: powers-of-ten
// equilibration (variant 0) and iterative range scaling (variant 2).
// g is m x n, column-major with leading dimension m; scans go column by
// column, rows inside each column.
#include <cmath>

#include "analysis/analysis_internal.h"

namespace QoMathLA {
namespace analysis_detail {

namespace {

// 10^-e with e = round-half-away(log10(M) + delta): delta = +1e-15 puts
// M * 10^-e in [0.1, 1), delta = -1e-15 in (0.1, 1].
double powerOfTen(double M, double delta)
{
    double x = std::log10(M) + 0.5 + delta;
    if (x < 0)
        x -= 0.5;
    else
        x += 0.5;
    const int e = static_cast<int>(x);
    return std::pow(10.0, -1.0 * e);
}

// Rows by their largest magnitude (rowDelta), then columns of the
// row-scaled matrix (+1e-15).
void powersOfTen(int m, int n, const double* g, double* r, double* c, double rowDelta)
{
    for (int i = 0; i < m; ++i) {
        double M = 0.0;
        for (int j = 0; j < n; ++j) M = std::fmax(M, std::fabs(g[i + j * m]));
        r[i] = M < 1e-15 ? 1.0 : powerOfTen(M, rowDelta);
    }
    for (int j = 0; j < n; ++j) {
        double M = 0.0;
        for (int i = 0; i < m; ++i) M = std::fmax(M, std::fabs(r[i] * g[i + j * m]));
        c[j] = M < 1e-15 ? 1.0 : powerOfTen(M, 1e-15);
    }
}

inline bool significant(double a)
{
    return std::fabs(a) > 1e-10;
}

void rangeScaling(int m, int n, const double* a, double* r, double* c)
{
    auto v = [&](int i, int j) { return std::fabs(r[i] * a[i + j * m] * c[j]); };

    powersOfTen(m, n, a, r, c, -1e-15);

    // Adjustment: raise the smallest significant entry toward 0.1 through
    // its column, lower the largest toward 10 through its row, until the
    // extremes stall five times.
    double prevMax = 1e10, prevMin = 1e10;
    int stalls = 0;
    for (int iter = 0; iter < 1000 && stalls < 5; ++iter) {
        double min = 1e10;
        int jmin = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i)
                if (significant(a[i + j * m]) && v(i, j) < min) {
                    min = v(i, j);
                    jmin = j;
                }
        if (min < 1e9 && min != 0) {
            c[jmin] = c[jmin] * 0.1 / min;
            if (c[jmin] < 1.0) c[jmin] = 1.0;
        }
        double max = 0.0;
        int imax = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i)
                if (v(i, j) > max) {
                    max = v(i, j);
                    imax = i;
                }
        if (max != 0) {
            r[imax] = r[imax] * 10.0 / max;
            if (r[imax] > 1.0) r[imax] = 1.0;
        }
        if (std::fabs(max - prevMax) < 1e-6 && std::fabs(min - prevMin) < 1e-6) ++stalls;
        prevMax = max;
        prevMin = min;
    }

    // Row pass: each row's smallest significant entry toward 0.1.
    for (int i = 0; i < m; ++i) {
        double min = 1e10;
        for (int j = 0; j < n; ++j)
            if (significant(a[i + j * m]) && v(i, j) < min) min = v(i, j);
        if (min < 1e9 && min != 0) {
            r[i] = r[i] * 0.1 / min;
            if (r[i] > 1.0) r[i] = 1.0;
        }
    }
    // Column pass: a flat column to 1, otherwise its smallest entry down
    // to 0.1; column factors stay at least 1.
    for (int j = 0; j < n; ++j) {
        double max = 0.0, min = 1e10;
        for (int i = 0; i < m; ++i) {
            if (v(i, j) > max) max = v(i, j);
            if (significant(a[i + j * m]) && v(i, j) < min) min = v(i, j);
        }
        if (min < 1e9 && min != 0) {
            if (std::fabs(max - min) < 1e-5)
                c[j] = c[j] / min;
            else if (min > 0.1)
                c[j] = c[j] * 0.1 / min;
            if (c[j] < 1.0) c[j] = 1.0;
        }
    }
    // Second row pass, the same by rows; row factors stay at most 1.
    for (int i = 0; i < m; ++i) {
        double max = 0.0, min = 1e10;
        for (int j = 0; j < n; ++j) {
            if (v(i, j) > max) max = v(i, j);
            if (significant(a[i + j * m]) && v(i, j) < min) min = v(i, j);
        }
        if (min < 1e9 && min != 0) {
            if (std::fabs(max - min) < 1e-5)
                r[i] = r[i] / min;
            else if (min > 0.1)
                r[i] = r[i] * 0.1 / min;
            if (r[i] > 1.0) r[i] = 1.0;
        }
    }

    // Extreme factors fall back to the plain powers of ten.
    auto mean = [](const double* x, int len) {
        double t = 0.0;
        for (int i = 0; i < len; ++i) t += x[i];
        return t / len;
    };
    double meanR = mean(r, m), meanC = mean(c, n);
    bool rowsTiny = true, colsHuge = true;
    for (int i = 0; i < m; ++i) rowsTiny = rowsTiny && r[i] < 0.001;
    for (int j = 0; j < n; ++j) colsHuge = colsHuge && c[j] > 1000.0;
    if (rowsTiny || colsHuge || meanC / meanR > 1e8) {
        powersOfTen(m, n, a, r, c, -1e-15);
        meanR = mean(r, m);
        meanC = mean(c, n);
    }

    // Balance the two means (the products r[i] c[j] stay), then round up
    // to the 1e-12 grid.
    const double g = std::sqrt(meanC * meanR);
    if (meanR != 0) {
        const double f = g / meanR;
        for (int i = 0; i < m; ++i) r[i] *= f;
    }
    if (meanC != 0) {
        const double f = g / meanC;
        for (int j = 0; j < n; ++j) c[j] *= f;
    }
    for (int i = 0; i < m; ++i) r[i] = std::ceil(r[i] * 1e12) / 1e12;
    for (int j = 0; j < n; ++j) c[j] = std::ceil(c[j] * 1e12) / 1e12;
}

} // namespace

void computeScaleFactors(int variant, int m, int n, const double* g, double* rowFactor,
                         double* colFactor)
{
    for (int i = 0; i < m; ++i) rowFactor[i] = 1.0;
    for (int j = 0; j < n; ++j) colFactor[j] = 1.0;
    if (m < 1 || n < 1) return; // nothing to scale: unit factors
    if (variant == 0)
        powersOfTen(m, n, g, rowFactor, colFactor, 1e-15);
    else if (variant == 2 || variant == 3)
        rangeScaling(m, n, g, rowFactor, colFactor);
}

} // namespace analysis_detail
} // namespace QoMathLA
