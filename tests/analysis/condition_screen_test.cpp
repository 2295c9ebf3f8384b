// The 3 x 3 screen that spares most candidates their decomposition must
// not change a single finding: the runs' findings are compared bit for bit
// with every candidate decomposed by DGESVDBATCH (the Jacobi path), on gains
// of several kinds and with thresholds placed exactly on candidates'
// condition numbers, where a rounding slip would show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis_support.h"
#include "kernels/svd_batch.h"

namespace {

using namespace analysis_test;

struct Candidate {
    std::vector<int> rows, cols; // 1-based
    double cond;
};

// Every 3 x 3 candidate of S (dense: without a zero row or column) and its
// condition number from DGESVDBATCH's values, in enumeration order.
std::vector<Candidate> jacobiCandidates(const Matrix<double>& S, bool dense)
{
    std::vector<Candidate> out;
    std::vector<double> w;
    const int k = 3, m = S.getRows(), n = S.getColumns();
    for (const auto& rs : subsets(m, k))
        for (const auto& cs : subsets(n, k)) {
            bool skip = false;
            for (int i = 0; i < k && dense; ++i) {
                int zr = 0, zc = 0;
                for (int j = 0; j < k; ++j) {
                    zr += std::fabs(S(rs[i], cs[j])) < 1e-15;
                    zc += std::fabs(S(rs[j], cs[i])) < 1e-15;
                }
                skip = skip || zr == k || zc == k;
            }
            if (skip) continue;
            for (int c = 0; c < k; ++c)
                for (int i = 0; i < k; ++i) w.push_back(S(rs[i], cs[c]));
            Candidate cand{rs, cs, 0.0};
            for (int& r : cand.rows) ++r;
            for (int& c : cand.cols) ++c;
            out.push_back(cand);
        }
    const int count = static_cast<int>(out.size());
    std::vector<double> s(3 * out.size());
    int info = 0;
    DGESVDBATCH(&k, &count, w.data(), s.data(), &info);
    EXPECT_EQ(info, 0);
    for (int j = 0; j < count; ++j) {
        const double* v = &s[3 * j];
        double cond = v[2] > 3e-14 ? v[0] / v[2] : 0.0;
        out[j].cond = cond > 1e14 ? 0.0 : cond;
    }
    return out;
}

void expectSameFindings(const QoSVDAnalysis& a, const std::vector<Candidate>& all, double threshold,
                        const std::string& what)
{
    std::vector<const Candidate*> want;
    for (const Candidate& c : all)
        if (c.cond > threshold) want.push_back(&c);
    ASSERT_EQ(a.results.getSize(), static_cast<int>(want.size()))
        << what << ", threshold " << threshold << ": number of findings";
    for (int f = 0; f < a.results.getSize(); ++f) {
        const SVDSubMatrix& got = a.results[f];
        ASSERT_EQ(indices(got.rowIndices), want[f]->rows) << what << ", finding " << f;
        ASSERT_EQ(indices(got.colIndices), want[f]->cols) << what << ", finding " << f;
        ASSERT_EQ(std::memcmp(&got.conditionNumber, &want[f]->cond, sizeof(double)), 0)
            << what << ", finding " << f << ": cond " << got.conditionNumber
            << ", the decomposition gives " << want[f]->cond;
    }
}

// Gains of several kinds; 8 x 8 keeps the whole enumeration (3136
// candidates) quick.
std::vector<std::pair<std::string, Matrix<double>>> gainKinds()
{
    std::vector<std::pair<std::string, Matrix<double>>> kinds;
    kinds.emplace_back("uniform", randomGains(8, 8, 11));
    kinds.emplace_back("with zeros", randomGains(8, 8, 12, 0.3));
    kinds.emplace_back("mostly zeros", randomGains(8, 8, 18, 0.7));
    Matrix<double> graded = randomGains(8, 8, 13);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) graded(i, j) *= std::pow(10.0, (i - j) * 0.6);
    kinds.emplace_back("graded", graded);
    // Columns close to dependent: many candidates near singular.
    Matrix<double> near = randomGains(8, 8, 14), noise = randomGains(8, 8, 15);
    for (int i = 0; i < 8; ++i)
        for (int j = 2; j < 8; ++j)
            near(i, j) = 0.6 * near(i, j - 1) - 0.3 * near(i, j - 2) + 1e-3 * (j % 3) * noise(i, j);
    kinds.emplace_back("nearly dependent", near);
    Matrix<double> huge = randomGains(8, 8, 16), tiny = randomGains(8, 8, 17);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            huge(i, j) *= 1e120;
            tiny(i, j) *= 1e-120;
        }
    kinds.emplace_back("huge", huge);
    kinds.emplace_back("tiny", tiny);
    Matrix<double> tinyZeros = randomGains(8, 8, 19, 0.5);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) tinyZeros(i, j) *= 1e-150;
    kinds.emplace_back("tiny with zeros", tinyZeros);
    Matrix<double> integers(8, 8); // exactly singular sub-matrices among them
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) integers(i, j) = (i * 3 + j * 5) % 7 - 3;
    kinds.emplace_back("small integers", integers);
    return kinds;
}

TEST(ConditionScreen, FindingsAreThoseOfTheDecomposition)
{
    for (const auto& kind : gainKinds())
        for (bool dense : {false, true}) {
            const std::string what = kind.first + (dense ? ", dense" : ", sparse");
            Probe probe(kind.second, Vector<double>(), 3, 0, dense, 0.0);
            const std::vector<Candidate> all = jacobiCandidates(probe.getScaledGainMatrix(), dense);
            std::vector<double> thresholds = {0.0, 1.0, 1.5, 10.0, 100.0, 1e4, 1e6, 1e9, -1.0};
            // On candidates' own condition numbers, and one ulp to either side.
            for (std::size_t j = 0; j < all.size(); j += all.size() / 7 + 1) {
                const double c = all[j].cond;
                if (c <= 0.0) continue;
                thresholds.push_back(c);
                thresholds.push_back(std::nextafter(c, 0.0));
                thresholds.push_back(std::nextafter(c, 1e300));
            }
            for (double t : thresholds) {
                QoSVDAnalysis a(kind.second, Vector<double>(), 3, 0, dense, t);
                a.computeAnalysis();
                expectSameFindings(a, all, t, what);
                if (HasFatalFailure()) return;
            }
        }
}

// A candidate that cannot be decomposed still stops the run where it is,
// with the screen clearing the candidates around it.
TEST(ConditionScreen, AFailureIsReportedAtItsCandidate)
{
    Matrix<double> g = randomGains(5, 5, 41);
    g(3, 3) = std::numeric_limits<double>::infinity();
    // Row set {0,1,2} (10 candidates) does not hold row 3; of row set
    // {0,1,3}, column set {0,1,2} does not hold column 3 and {0,1,3} does:
    // candidate 12.
    QoSVDAnalysis a(g, Vector<double>(), 3, 0, false, 100.0);
    try {
        a.computeAnalysis();
        ADD_FAILURE() << "no failure reported";
    } catch (const QoMathLA::xmsg& e) {
        EXPECT_EQ(e.code, 11);
    }
    EXPECT_EQ(a.combinationCount, 12) << "the first candidate holding the infinite gain";

    // A NaN in a candidate whose other rows or columns are zero.
    Matrix<double> z = randomGains(5, 5, 42);
    for (int j = 0; j < 5; ++j) z(0, j) = 0.0;
    z(1, 1) = std::numeric_limits<double>::quiet_NaN();
    QoSVDAnalysis b(z, Vector<double>(), 3, 0, false, 100.0);
    EXPECT_THROW(b.computeAnalysis(), QoMathLA::xmsg);
    EXPECT_EQ(b.combinationCount, 1) << "rows {0,1,2}, columns {0,1,2}: a zero row and the NaN";
}

// A random orthogonal 3 x 3 matrix (Gram-Schmidt of uniform columns).
Matrix<double> randomOrthogonal(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1, 1);
    Matrix<double> q(3, 3);
    for (int j = 0; j < 3; ++j) {
        double v[3] = {u(rng), u(rng), u(rng)};
        for (int pass = 0; pass < 2; ++pass)
            for (int p = 0; p < j; ++p) {
                const double h = v[0] * q(0, p) + v[1] * q(1, p) + v[2] * q(2, p);
                for (int i = 0; i < 3; ++i) v[i] -= h * q(i, p);
            }
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i) q(i, j) = v[i] / len;
    }
    return q;
}

// Single candidates U diag(s) V' with condition numbers from 1.5 to 1e6 and
// the middle value at either end or between, each screened with thresholds
// at its own condition number (as the decomposition computes it), an ulp
// to either side and a relative 1e-10 to either side: a finding exactly
// when the decomposition's condition number is above the threshold.
TEST(ConditionScreen, PrescribedConditionNumbersAtTheThreshold)
{
    std::mt19937 rng(77);
    for (double cond : {1.5, 10.0, 100.0, 1e3, 1e5, 1e6})
        for (int middle = 0; middle < 3; ++middle)
            for (int trial = 0; trial < 20; ++trial) {
                const double small = std::pow(10.0, -2.0 + trial % 5);
                const double mid = middle == 0 ? small : middle == 1 ? cond * small
                                                                     : std::sqrt(cond) * small;
                const double sigma[3] = {cond * small, mid, small};
                const Matrix<double> U = randomOrthogonal(rng), V = randomOrthogonal(rng);
                Matrix<double> g(3, 3);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) {
                        double x = 0.0;
                        for (int p = 0; p < 3; ++p) x += U(i, p) * sigma[p] * V(j, p);
                        g(i, j) = x;
                    }
                const std::vector<Candidate> all = jacobiCandidates(g, false);
                ASSERT_EQ(all.size(), 1u);
                const double c = all[0].cond;
                for (double t : {c, std::nextafter(c, 0.0), std::nextafter(c, 1e300), c * (1 - 1e-10),
                                 c * (1 + 1e-10)}) {
                    QoSVDAnalysis a(g, Vector<double>(), 3, 0, false, t);
                    a.computeAnalysis();
                    expectSameFindings(a, all, t,
                                       "cond " + std::to_string(cond) + ", middle " +
                                           std::to_string(middle) + ", trial " +
                                           std::to_string(trial));
                    if (HasFatalFailure()) return;
                }
            }
}

} // namespace
