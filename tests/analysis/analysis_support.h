/*
 * Builds small matrices and random gains for the tests, lists index subsets, and runs a plain
 * version of the subsystem analysis to compare results with. referenceAnalysis pairs every row
 * subset with every column subset from subsets, copies that k x k candidate out of the scaled
 * gains and takes its singular values from lapackSingularValues. Candidates whose condition number
 * exceeds the threshold come back as Finding records. The helpers share no state, and randomGains
 * takes its seed from the caller.
 */
#pragma once
// Helpers of the analysis tests: access to the protected members, small
// matrices written row by row, and a reference analysis built from plain
// loops and the system LAPACK.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "QoMathNumerics.h"
#include "controlutility/fortran_abi.h"

namespace analysis_test {

using QoMathLA::Matrix;
using QoMathLA::QoSVDAnalysis;
using QoMathLA::SVDSubMatrix;
using QoMathLA::Vector;

struct Probe : QoSVDAnalysis {
    using QoSVDAnalysis::binom;
    using QoSVDAnalysis::combi154;
    using QoSVDAnalysis::computeScaledGains;
    using QoSVDAnalysis::computeSparseAnalysis;
    using QoSVDAnalysis::GetOptimalScaling;
    using QoSVDAnalysis::QoSVDAnalysis;
    using QoSVDAnalysis::reduceGainMatrix;
};

// A matrix given row by row.
inline Matrix<double> rowsOf(std::initializer_list<std::initializer_list<double>> rows)
{
    const int m = static_cast<int>(rows.size());
    // The first row sets the width, so no later row may be longer; an empty list gives 0 x 0.
    const int n = m ? static_cast<int>(rows.begin()->size()) : 0;
    Matrix<double> a(m, n);
    int i = 0;
    for (const auto& row : rows) {
        int j = 0;
        for (double x : row) a(i, j++) = x;
        ++i;
    }
    return a;
}

inline Vector<double> vectorOf(std::initializer_list<double> values)
{
    Vector<double> v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

inline std::vector<int> indices(const Vector<int>& v)
{
    std::vector<int> out;
    for (int i = 0; i < v.getSize(); ++i) out.push_back(v[i]);
    return out;
}

// m x n uniform in [-1, 1], each entry zero with probability zeroShare.
inline Matrix<double> randomGains(int m, int n, unsigned seed, double zeroShare = 0.0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1), p(0, 1);
    Matrix<double> a(m, n);
    // The second draw happens only for entries that are kept, so another zeroShare shifts the
    // values that follow, even with the same seed.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) a(i, j) = p(rng) < zeroShare ? 0.0 : u(rng);
    return a;
}

struct Finding {
    std::vector<int> rows, cols; // 1-based
    double cond, rga;
};

// All k-subsets of {0, ..., n-1} in lexicographic order.
inline std::vector<std::vector<int>> subsets(int n, int k)
{
    std::vector<std::vector<int>> out;
    std::vector<int> cur;
    // The lambda is handed to itself because it cannot name itself. Starting from v + 1 keeps the
    // indices rising: n = 3, k = 2 gives {0,1}, {0,2}, {1,2}. k = 0 gives one empty subset, k > n
    // none.
    auto walk = [&](auto&& self, int from) -> void {
        if (static_cast<int>(cur.size()) == k) {
            out.push_back(cur);
            return;
        }
        for (int v = from; v < n; ++v) {
            cur.push_back(v);
            self(self, v + 1);
            cur.pop_back();
        }
    };
    walk(walk, 0);
    return out;
}

inline std::vector<double> lapackSingularValues(int k, std::vector<double> w)
{
    // DGESVD needs at least 5k doubles of work for a k x k matrix, so 64 serves up to k = 12. w is
    // taken by value because the call destroys it.
    int lwork = 64, info = 0, one = 1;
    std::vector<double> s(k), work(lwork);
    double none = 0;
    dgesvd_("N", "N", &k, &k, w.data(), &k, s.data(), &none, &one, &none, &one, work.data(), &lwork,
            &info, 1, 1);
    return s;
}

// The analysis written out with plain loops over the scaled gains S:
// dense (screened, optional per-candidate equilibration) or sparse.
// `equilibrate`, when given, scales a k x k candidate.
template <class Equilibrate>
std::vector<Finding> referenceAnalysis(const Matrix<double>& S, int k, double threshold, bool dense,
                                       Equilibrate equilibrate, int* analysed)
{
    std::vector<Finding> out;
    *analysed = 0;
    const int m = S.getRows(), n = S.getColumns();
    for (const auto& rs : subsets(m, k))
        for (const auto& cs : subsets(n, k)) {
            Matrix<double> W(k, k);
            for (int c = 0; c < k; ++c)
                for (int i = 0; i < k; ++i) W(i, c) = S(rs[i], cs[c]);
            if (dense) {
                // Screens out a candidate with a zero row or column, and for k = 2 one with any
                // zero entry; these are not counted in analysed.
                bool skip = false;
                for (int i = 0; i < k; ++i) {
                    int zr = 0, zc = 0;
                    for (int j = 0; j < k; ++j) {
                        zr += std::fabs(W(i, j)) < 1e-15;
                        zc += std::fabs(W(j, i)) < 1e-15;
                    }
                    if (zr == k || zc == k || (k == 2 && (zr || zc))) skip = true;
                }
                if (skip) continue;
                W = equilibrate(W);
            }
            ++*analysed;
            std::vector<double> w(W.storage.data, W.storage.data + k * k);
            const std::vector<double> s = lapackSingularValues(k, w);
            double rga = 0.0;
            if (k == 2) {
                // First diagonal element of the relative gain array: a = 2, b = c = d = 1 gives 1
                // / (1 - 0.5) = 2. For other k, rga stays 0.
                const double a = W(0, 0), b = W(0, 1), c = W(1, 0), d = W(1, 1);
                rga = (a == 0 || d == 0) ? std::numeric_limits<double>::infinity()
                                         : 1.0 / (1.0 - (b * c) / (a * d));
            }
            // Singular values come in descending order, so this is largest over smallest: 3 and
            // 0.5 give 6. A condition of 0 marks a numerically singular candidate, which no
            // threshold of 0 or more lets through.
            double cond = s[k - 1] > 3e-14 ? s[0] / s[k - 1] : 0.0;
            if (cond > 1e14) cond = 0.0;
            // The negated comparison rejects a NaN as well as a huge or infinite gain.
            if (dense && k == 2 && !(std::fabs(rga) < 1e12)) cond = 0.0;
            if (cond > threshold) {
                Finding f{rs, cs, cond, rga};
                for (int& r : f.rows) ++r;
                for (int& c : f.cols) ++c;
                out.push_back(f);
            }
        }
    return out;
}

} // namespace analysis_test
