// Scaled gains by the analysis' scaling mode, and the equilibration of
// single candidates.
#include <cmath>

#include "analysis/analysis_internal.h"

namespace QoMathLA {

namespace {

// v becomes a fresh vector of n copies of value.
void freshVector(Vector<double>& v, int n, double value)
{
    Vector<double> t(n);
    t.fill(value);
    v = VectorSoft<double>(t);
}

} // namespace

Matrix<double> QoSVDAnalysis::computeScaledGains(Vector<double>& rowFactors,
                                                 Vector<double>& colFactors)
{
    Matrix<double> S(gainMatrix); // compact, leading dimension m
    const int m = S.getRows(), n = S.getColumns();
    freshVector(rowFactors, m, 1.0);
    freshVector(colFactors, n, 1.0);
    double* r = rowFactors.getData();
    double* c = colFactors.getData();
    double* s = S.getFortranData(false);

    switch (scalingMode) {
    case 1: {
        // Rows by the caller's weights, columns by the reciprocal weighted
        // mean magnitude of their nonzero entries.
        if (rowWeights.getSize() != m) throw -1;
        for (int i = 0; i < m; ++i) {
            if (rowWeights[i] == 0.0) throw -1;
            r[i] = rowWeights[i];
        }
        for (int j = 0; j < n; ++j) {
            int count = 0;
            double sum = 0.0;
            for (int i = 0; i < m; ++i)
                if (s[i + j * m] != 0.0) {
                    ++count;
                    sum += std::fabs(s[i + j * m]) * rowWeights[i];
                }
            c[j] = sum == 0.0 ? 1.0 : count / sum;
        }
        break;
    }
    case 2:
    case 3:
        gainMatrix.getFortranData(true); // refuses a transposed gain matrix
        analysis_detail::computeScaleFactors(scalingMode == 2 ? 0 : 2, m, n, s, r, c);
        break;
    default: // 0, 4 and anything else: unit factors
        break;
    }

    // Columns first, then rows.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) s[i + j * m] = s[i + j * m] * c[j] * r[i];
    return S;
}

Matrix<double> QoSVDAnalysis::GetOptimalScaling(Matrix<double> a)
{
    const int m = a.getRows(), n = a.getColumns();
    if (m < 1 || n < 1) return a;
    std::vector<double> r(m), c(n);
    analysis_detail::equilibrate(m, n, a.getFortranData(false), a.rows, r.data(), c.data());
    return a;
}

namespace analysis_detail {

void equilibrate(int m, int n, double* a, int lda, double* r, double* c)
{
    for (int sweep = 0; sweep < 5; ++sweep) {
        for (int i = 0; i < m; ++i) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j) sum += std::fabs(a[i + j * lda]);
            r[i] = sum == 0.0 ? 1.0 : n / sum;
        }
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int i = 0; i < m; ++i) sum += std::fabs(a[i + j * lda]);
            c[j] = sum == 0.0 ? 1.0 : m / sum;
        }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) a[i + j * lda] = a[i + j * lda] * r[i] * c[j];
    }
}

} // namespace analysis_detail
} // namespace QoMathLA
