// The dense analysis: counters, screens, limits, the slot store, and
// agreement with a plain-loop reference on the system LAPACK.
#include <gtest/gtest.h>

#include "analysis_support.h"

namespace {

using namespace analysis_test;

const auto noScaling = [](const Matrix<double>& w) { return w; };

// Findings of `a` against the reference, in order.
void expectSameFindings(const QoSVDAnalysis& a, const std::vector<Finding>& ref)
{
    ASSERT_EQ(a.results.getSize(), static_cast<int>(ref.size()));
    for (int f = 0; f < a.results.getSize(); ++f) {
        const SVDSubMatrix& got = a.results[f];
        SCOPED_TRACE(testing::Message() << "finding " << f);
        ASSERT_EQ(indices(got.rowIndices), ref[f].rows);
        ASSERT_EQ(indices(got.colIndices), ref[f].cols);
        // The condition number carries the SVD's error, eps * cond relative.
        const double tol = 64 * DBL_EPSILON * ref[f].cond * std::max(1.0, ref[f].cond);
        EXPECT_NEAR(got.conditionNumber, ref[f].cond, tol);
        if (std::isinf(ref[f].rga)) {
            EXPECT_EQ(got.rga, ref[f].rga);
        } else {
            EXPECT_NEAR(got.rga, ref[f].rga, 1e-12 * std::max(1.0, std::fabs(ref[f].rga)));
        }
    }
}

TEST(DenseAnalysis, AgreesWithPlainLoopsOnRandomGains)
{
    const struct {
        int k, mode;
        double threshold, zeroShare;
    } cases[] = {{2, 0, 5.0, 0.0}, {3, 0, 20.0, 0.0}, {2, 0, 3.0, 0.15}, {3, 0, 10.0, 0.25},
                 {2, 2, 5.0, 0.1}, {3, 3, 10.0, 0.1}, {2, 4, 4.0, 0.1},  {3, 4, 10.0, 0.2},
                 {1, 0, 0.5, 0.3}, {4, 0, 30.0, 0.1}, {5, 0, 20.0, 0.0}};
    unsigned seed = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "k " << c.k << " mode " << c.mode << " zeros " << c.zeroShare);
        Probe a(randomGains(6, 7, ++seed, c.zeroShare), Vector<double>(), c.k, c.mode, true,
                c.threshold);
        a.computeAnalysis();
        int analysed = 0;
        Probe helper;
        const auto equilibrate = [&](const Matrix<double>& w) {
            return c.mode == 4 ? helper.GetOptimalScaling(w) : w;
        };
        const auto ref = referenceAnalysis(a.getScaledGainMatrix(), c.k, c.threshold, true,
                                           equilibrate, &analysed);
        EXPECT_EQ(a.combinationCount, a.binom(6, c.k) * a.binom(7, c.k));
        EXPECT_EQ(a.analysisCount, analysed);
        EXPECT_GT(ref.size(), 0u);
        expectSameFindings(a, ref);
    }
}

TEST(DenseAnalysis, ScreensZeroRowsAndColumns)
{
    // k = 2: every candidate holding the zero entry is skipped (9 of 36).
    Matrix<double> g = randomGains(4, 4, 3);
    g(1, 2) = 0.0;
    QoSVDAnalysis a2(g, Vector<double>(), 2, 0, true, 1e300);
    a2.computeAnalysis();
    EXPECT_EQ(a2.combinationCount, 36);
    EXPECT_EQ(a2.analysisCount, 27);

    // k = 3: only an entirely zero row or column of the candidate counts;
    // row 0 is zero in columns 0 ... 2, which 3 of the 16 candidates hold.
    g = randomGains(4, 4, 4);
    g(0, 0) = g(0, 1) = 0.0;
    g(0, 2) = 1e-16; // below the zero tolerance
    QoSVDAnalysis a3(g, Vector<double>(), 3, 0, true, 1e300);
    a3.computeAnalysis();
    EXPECT_EQ(a3.combinationCount, 16);
    EXPECT_EQ(a3.analysisCount, 13);

    // One candidate of a 3 x 3 matrix; a zero row removes it.
    QoSVDAnalysis one(randomGains(3, 3, 5), Vector<double>(), 3, 0, true, 0.0);
    one.computeAnalysis();
    EXPECT_EQ(one.combinationCount, 1);
    EXPECT_EQ(one.analysisCount, 1);
    Matrix<double> z = randomGains(3, 3, 5);
    z(2, 0) = z(2, 1) = z(2, 2) = 0.0;
    QoSVDAnalysis none(z, Vector<double>(), 3, 0, true, 0.0);
    none.computeAnalysis();
    EXPECT_EQ(none.combinationCount, 1);
    EXPECT_EQ(none.analysisCount, 0);
}

TEST(DenseAnalysis, SingularAndNearlySingularCandidatesHaveConditionZero)
{
    const struct {
        const char* what;
        Matrix<double> g;
        double threshold;
        int findings;
        double cond;
    } cases[] = {
        // rga = 1 / (1 - 4/4) = +inf: condition 0, a finding only below 0.
        {"singular", rowsOf({{1, 2}, {2, 4}}), 0.0, 0, 0.0},
        {"singular, negative threshold", rowsOf({{1, 2}, {2, 4}}), -1.0, 1, 0.0},
        // rga near 1e13 is past the limit although cond (4e13) is not.
        {"rga past 1e12", rowsOf({{1, 1}, {1, 1 + 1e-13}}), 1e12, 0, 0.0},
        // diag(100, 1, 5e-13) plus a coupling: ratio 2e14 is past 1e14.
        {"ratio past 1e14", rowsOf({{100, 0, 0}, {0, 1, 0}, {0, 0, 5e-13}}), 1.0, 0, 0.0},
        {"ratio below 1e14", rowsOf({{100, 0, 0}, {0, 1, 0}, {0, 0, 5e-12}}), 1.0, 1, 2e13},
        // smallest singular value 2e-14 is not above 3e-14
        {"tiny singular value", rowsOf({{1, 0, 0}, {0, 1, 0}, {0, 0, 2e-14}}), -1.0, 1, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QoSVDAnalysis a(c.g, Vector<double>(), c.g.getRows(), 0, true, c.threshold);
        a.computeAnalysis();
        EXPECT_EQ(a.analysisCount, 1);
        ASSERT_EQ(a.results.getSize(), c.findings);
        if (c.findings) {
            EXPECT_NEAR(a.results[0].conditionNumber, c.cond, 1e-9 * c.cond);
        }
    }
    QoSVDAnalysis s(rowsOf({{1, 2}, {2, 4}}), Vector<double>(), 2, 0, true, -1.0);
    s.computeAnalysis();
    EXPECT_TRUE(std::isinf(s.results[0].rga));
}

TEST(DenseAnalysis, SizeOneCandidates)
{
    // Entries of magnitude 1e-15 and more are analysed; above 3e-14 their
    // condition number is 1.
    QoSVDAnalysis a(rowsOf({{1, 0, 1e-14}, {-2, 5e-16, 3}}), Vector<double>(), 1, 0, true, 0.5);
    a.computeAnalysis();
    EXPECT_EQ(a.combinationCount, 6);
    EXPECT_EQ(a.analysisCount, 4);
    ASSERT_EQ(a.results.getSize(), 3);
    const int expected[3][2] = {{1, 1}, {2, 1}, {2, 3}};
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(a.results[f].rowIndices[0], expected[f][0]);
        EXPECT_EQ(a.results[f].colIndices[0], expected[f][1]);
        EXPECT_EQ(a.results[f].conditionNumber, 1.0);
        EXPECT_EQ(a.results[f].rga, 0.0);
    }
}

TEST(DenseAnalysis, ManyFindingsKeepEnumerationOrder)
{
    // 66 x 66 = 4356 candidates, every one a finding: the store doubles
    // from 1000 three times.
    QoSVDAnalysis a(randomGains(12, 12, 9), Vector<double>(), 2, 0, true, -1.0);
    a.computeAnalysis();
    ASSERT_EQ(a.analysisCount, 4356);
    ASSERT_EQ(a.results.getSize(), 4356);
    const auto rowSets = subsets(12, 2);
    int f = 0;
    for (const auto& rs : rowSets)
        for (const auto& cs : rowSets) {
            ASSERT_EQ(indices(a.results[f].rowIndices), (std::vector<int>{rs[0] + 1, rs[1] + 1}));
            ASSERT_EQ(indices(a.results[f].colIndices), (std::vector<int>{cs[0] + 1, cs[1] + 1}));
            ++f;
        }
}

TEST(DenseAnalysis, RunsAreRepeatable)
{
    QoSVDAnalysis a(randomGains(5, 5, 21), Vector<double>(), 2, 3, true, 3.0);
    a.computeAnalysis();
    const Vector<SVDSubMatrix> first = a.getResults();
    a.computeAnalysis();
    ASSERT_EQ(a.results.getSize(), first.getSize());
    for (int f = 0; f < first.getSize(); ++f)
        EXPECT_EQ(a.results[f].conditionNumber, first[f].conditionNumber);
}

TEST(DenseAnalysis, EmptyGainsAndRejectedSettingsChangeNothing)
{
    QoSVDAnalysis a(randomGains(4, 4, 13), Vector<double>(), 2, 0, true, -1.0);
    a.computeAnalysis();
    ASSERT_EQ(a.results.getSize(), 36);

    // Bad sizes and enumerations too large for 32-bit counters.
    const struct {
        int m, n, k;
    } bad[] = {{4, 4, 0}, {4, 4, -1}, {4, 4, 5}, {3, 6, 4}, {200, 200, 3}, {40, 40, 20}};
    for (const auto& b : bad) {
        QoSVDAnalysis t = a;
        t.gainMatrix = Matrix<double>(b.m, b.n);
        t.gainMatrix.fill(1.0);
        t.subMatrixSize = b.k;
        try {
            t.computeAnalysis();
            ADD_FAILURE() << b.m << " x " << b.n << " with k " << b.k << " accepted";
        } catch (const QoMathLA::xmsg& e) {
            EXPECT_EQ(e.code, 5);
            EXPECT_FALSE(e.message.empty());
        }
        EXPECT_EQ(t.combinationCount, 36);
        EXPECT_EQ(t.analysisCount, 36);
        EXPECT_EQ(t.results.getSize(), 36);
    }

    // An empty gain matrix: counters 0, findings of the last run kept.
    a.gainMatrix = Matrix<double>();
    a.computeAnalysis();
    EXPECT_EQ(a.combinationCount, 0);
    EXPECT_EQ(a.analysisCount, 0);
    EXPECT_EQ(a.results.getSize(), 36);

    // Bad row weights leave before anything changes.
    QoSVDAnalysis w(randomGains(3, 3, 2), vectorOf({1, 0, 1}), 2, 1, true, -1.0);
    EXPECT_THROW(w.computeAnalysis(), int);
    EXPECT_EQ(w.combinationCount, 0);
}

} // namespace

namespace {

TEST(DenseAnalysis, FailedDecompositionStopsTheRunWhereItIs)
{
    // A NaN gain cannot be decomposed: the 8th candidate (rows 1, 3,
    // columns 1, 3) fails. Counters stay where the run got to and results
    // hold the whole slot store, the first 7 slots filled.
    using namespace analysis_test;
    for (bool dense : {true, false}) {
        SCOPED_TRACE(dense ? "dense" : "sparse");
        Matrix<double> g = randomGains(4, 4, 31);
        g(2, 2) = std::numeric_limits<double>::quiet_NaN();
        QoSVDAnalysis a(g, Vector<double>(), 2, 0, dense, -1.0);
        a.analysisCount = 5; // as if left by an earlier run
        try {
            a.computeAnalysis();
            ADD_FAILURE() << "no failure reported";
        } catch (const QoMathLA::xmsg& e) {
            EXPECT_EQ(e.code, 11);
            EXPECT_EQ(e.message, "Matrix SVD");
        }
        EXPECT_EQ(a.combinationCount, 8);
        EXPECT_EQ(a.analysisCount, dense ? 8 : 5);
        ASSERT_EQ(a.results.getSize(), 1000);
        EXPECT_EQ(a.results[6].rowIndices.getSize(), 2);
        EXPECT_EQ(a.results[7].rowIndices.getSize(), 0);
    }
}

} // namespace
