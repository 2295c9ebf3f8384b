// The sparse analysis (every candidate decomposed) and the gain reduction.
#include <gtest/gtest.h>

#include <cfloat>

#include "analysis_support.h"

namespace {

using namespace analysis_test;

// Hands a candidate back unchanged. The tests give the reference a matrix that getScaledGainMatrix
// has already scaled, so nothing is left to scale per candidate.
const auto noScaling = [](const Matrix<double>& w) { return w; };

// Runs the analysis and an independent reference on the same gains and compares them finding by
// finding, so the order of the findings is checked as well as their values.
TEST(SparseAnalysis, AgreesWithPlainLoopsOnGainsWithZeros)
{
    // Thresholds differ per case so that each yields findings. A nonzero 1 x 1 candidate has
    // condition number 1, hence 0.5 for k = 1. With -1.0 even a singular candidate, whose
    // condition number is 0, is recorded.
    const struct {
        int k, mode;
        double threshold, zeroShare;
    } cases[] = {{2, 0, 5.0, 0.3},  {3, 0, 20.0, 0.3}, {2, 2, 5.0, 0.2},
                 {3, 3, 10.0, 0.4}, {1, 0, 0.5, 0.3},  {2, 0, -1.0, 0.5}, {4, 0, 30.0, 0.2}, {5, 0, 20.0, 0.1}};
    unsigned seed = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "k " << c.k << " mode " << c.mode << " zeros " << c.zeroShare);
        Probe a(randomGains(6, 7, ++seed, c.zeroShare), Vector<double>(), c.k, c.mode, false,
                c.threshold);
        a.computeAnalysis();
        int analysed = 0;
        // The reference starts from the analysis's own scaled matrix, so a mistake in the scaling
        // factors would not show up here. This test covers the enumeration, the decomposition and
        // the threshold.
        const auto ref = referenceAnalysis(a.getScaledGainMatrix(), c.k, c.threshold, false,
                                           noScaling, &analysed);
        // For k = 2 this is 15 * 21 = 315 candidates. The sparse path decomposes them all, so both
        // counters must agree.
        EXPECT_EQ(a.combinationCount, a.binom(6, c.k) * a.binom(7, c.k));
        EXPECT_EQ(a.analysisCount, a.combinationCount);
        // Must stop the test on a mismatch, because the loop below indexes ref with the positions
        // of a.results.
        ASSERT_EQ(a.results.getSize(), static_cast<int>(ref.size()));
        // Without a finding the loop below would compare nothing and still pass.
        EXPECT_GT(ref.size(), 0u);
        for (int f = 0; f < a.results.getSize(); ++f) {
            const SVDSubMatrix& got = a.results[f];
            ASSERT_EQ(indices(got.rowIndices), ref[f].rows) << "finding " << f;
            ASSERT_EQ(indices(got.colIndices), ref[f].cols) << "finding " << f;
            // Rounding disturbs the smallest singular value by about epsilon times the largest, so
            // the absolute error of the condition number grows with its square. A condition number
            // of 100 gives 64 * 2.2e-16 * 1e4, about 1.4e-10. For a singular candidate the
            // tolerance is 0, so the result must be exactly 0.
            const double tol = 64 * DBL_EPSILON * ref[f].cond * std::max(1.0, ref[f].cond);
            EXPECT_NEAR(got.conditionNumber, ref[f].cond, tol) << "finding " << f;
            // Infinity minus infinity is NaN, which EXPECT_NEAR rejects, so infinite relative
            // gains are compared directly, sign included.
            if (std::isinf(ref[f].rga)) {
                EXPECT_EQ(got.rga, ref[f].rga) << "finding " << f;
            } else {
                EXPECT_NEAR(got.rga, ref[f].rga, 1e-12 * std::max(1.0, std::fabs(ref[f].rga)));
            }
        }
    }
}

TEST(SparseAnalysis, AnalysesEveryCandidate)
{
    // A zero column: all 6 * 6 candidates are decomposed; those using the
    // column are singular and give no finding for a threshold of 0.
    Matrix<double> g = randomGains(4, 4, 17);
    for (int i = 0; i < 4; ++i) g(i, 1) = 0.0;
    QoSVDAnalysis a(g, Vector<double>(), 2, 0, false, 0.0);
    a.computeAnalysis();
    EXPECT_EQ(a.combinationCount, 36);
    EXPECT_EQ(a.analysisCount, 36);
    // Three of the six column pairs avoid the zero column, and each meets six row pairs: 3 * 6 =
    // 18. Singular candidates have condition number 0, so a candidate must lie strictly above the
    // threshold to be recorded.
    EXPECT_EQ(a.results.getSize(), 18);
    // Findings carry indices counted from 1, so the zeroed column 1 would appear here as 2.
    for (int f = 0; f < a.results.getSize(); ++f)
        for (int c = 0; c < 2; ++c) EXPECT_NE(a.results[f].colIndices[c], 2);
}

TEST(SparseAnalysis, RelativeGainOnlyDescribesFindings)
{
    // W(0, 0) = 0: rga +inf, the condition number is still reported.
    QoSVDAnalysis z(rowsOf({{0, 1}, {1, 1e-3}}), Vector<double>(), 2, 0, false, 0.5);
    z.computeAnalysis();
    ASSERT_EQ(z.results.getSize(), 1);
    EXPECT_TRUE(std::isinf(z.results[0].rga) && z.results[0].rga > 0);
    // The determinant is -1, so the two singular values multiply to 1 and their ratio is the
    // square of the larger: 1.0005001 squared is about 1.0010005.
    EXPECT_NEAR(z.results[0].conditionNumber, 1.0010005, 1e-6);

    // rga near 1e13 does not zero the condition number (about 4e13) here,
    // while the dense analysis drops the candidate.
    const Matrix<double> g = rowsOf({{1, 1}, {1, 1 + 1e-13}});
    QoSVDAnalysis sparse(g, Vector<double>(), 2, 0, false, 1e12);
    sparse.computeAnalysis();
    ASSERT_EQ(sparse.results.getSize(), 1);
    // The squared entries sum to 4 and the determinant is about 1e-13, which gives 4e13. One
    // percent is allowed because 1 + 1e-13 is itself rounded to a multiple of 2.2e-16, and the
    // tiny singular value suffers from rounding too.
    EXPECT_NEAR(sparse.results[0].conditionNumber, 4e13, 4e13 * 1e-2);
    EXPECT_GT(std::fabs(sparse.results[0].rga), 1e12);
    QoSVDAnalysis dense(g, Vector<double>(), 2, 0, true, 1e12);
    dense.computeAnalysis();
    EXPECT_EQ(dense.results.getSize(), 0);
}

// Condition numbers are compared with EXPECT_EQ, not within a tolerance: mode 4 must put the same
// numbers through the same arithmetic as mode 0.
TEST(SparseAnalysis, ModeFourIsModeZero)
{
    const Matrix<double> g = randomGains(5, 5, 23, 0.2);
    QoSVDAnalysis m0(g, Vector<double>(), 2, 0, false, 3.0),
        m4(g, Vector<double>(), 2, 4, false, 3.0);
    m0.computeAnalysis();
    m4.computeAnalysis();
    ASSERT_EQ(m0.results.getSize(), m4.results.getSize());
    ASSERT_GT(m0.results.getSize(), 0);
    for (int f = 0; f < m0.results.getSize(); ++f) {
        EXPECT_EQ(indices(m0.results[f].rowIndices), indices(m4.results[f].rowIndices));
        EXPECT_EQ(indices(m0.results[f].colIndices), indices(m4.results[f].colIndices));
        EXPECT_EQ(m0.results[f].conditionNumber, m4.results[f].conditionNumber);
    }
}

TEST(SparseAnalysis, RejectedSettingsAndEmptyGains)
{
    QoSVDAnalysis a(randomGains(3, 3, 2), Vector<double>(), 2, 0, false, -1.0);
    a.computeAnalysis();
    // The threshold of -1 records all 3 * 3 candidates, which gives the later steps a known state
    // to compare with.
    ASSERT_EQ(a.results.getSize(), 9);
    // No 4 x 4 candidate fits into 3 x 3 gains. The refusal must come before any counter or
    // finding is touched, as the next checks show.
    a.subMatrixSize = 4;
    EXPECT_THROW(a.computeAnalysis(), QoMathLA::xmsg);
    EXPECT_EQ(a.combinationCount, 9);
    EXPECT_EQ(a.analysisCount, 9);
    EXPECT_EQ(a.results.getSize(), 9);
    // The size is still 4, yet an empty matrix does not throw: the run returns normally with both
    // counters at zero and leaves the nine earlier findings in place.
    a.gainMatrix = Matrix<double>();
    a.computeAnalysis();
    EXPECT_EQ(a.combinationCount, 0);
    EXPECT_EQ(a.analysisCount, 0);
    EXPECT_EQ(a.results.getSize(), 9);
}

// Result of one reduction. Only the first nRows entries of rowMap and the first nCols of colMap
// count; they give the original index, from 0, of each row and column of R. The counts start at -1
// so that a call which failed to set them would be noticed.
struct Reduced {
    Matrix<double> R;
    Vector<int> rowMap, colMap;
    int nRows = -1, nCols = -1;
};

Reduced reduce(const Matrix<double>& g, int k)
{
    Probe p;
    Reduced r;
    r.R = p.reduceGainMatrix(g, k, r.rowMap, r.colMap, r.nRows, r.nCols);
    return r;
}

TEST(GainReduction, AlternatingPasses)
{
    // Column 2 has one nonzero and goes; then row 2 has none left and goes.
    const Reduced r = reduce(rowsOf({{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}), 2);
    EXPECT_EQ(r.nRows, 2);
    EXPECT_EQ(r.nCols, 2);
    // The map keeps the length of the original row count, although only two entries are in use.
    EXPECT_EQ(r.rowMap.getSize(), 3);
    EXPECT_EQ(r.rowMap[0], 0);
    EXPECT_EQ(r.rowMap[1], 1);
    EXPECT_EQ(r.colMap[0], 0);
    EXPECT_EQ(r.colMap[1], 1);
    ASSERT_EQ(r.R.getRows(), 2);
    ASSERT_EQ(r.R.getColumns(), 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) EXPECT_EQ(r.R(i, j), 1.0);
}

TEST(GainReduction, NothingSurvivesOrEverything)
{
    const Matrix<double> g = rowsOf({{1, 0, 2}, {0, 3, 0}});
    // A column of two rows cannot hold three nonzeros, so every column goes and the reduced matrix
    // is 0 x 0.
    const Reduced none = reduce(g, 3);
    EXPECT_EQ(none.nCols, 0);
    EXPECT_EQ(none.R.getRows(), 0);
    EXPECT_EQ(none.R.getColumns(), 0);

    // No count of nonzeros is below 0 or -2, so nothing is dropped and both maps are the identity.
    for (int k : {0, -2}) {
        const Reduced all = reduce(g, k);
        EXPECT_EQ(all.nRows, 2);
        EXPECT_EQ(all.nCols, 3);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(all.rowMap[i], i);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(all.colMap[j], j);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 2; ++i) EXPECT_EQ(all.R(i, j), g(i, j));
    }
}

TEST(GainReduction, KeepsEveryFullCandidateOnRandomSparseGains)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const Matrix<double> g = randomGains(7, 8, seed, 0.55);
        // Odd seeds test k = 3 and even seeds k = 2.
        const int k = 2 + seed % 2;
        const Reduced r = reduce(g, k);
        // Turns the maps into flags by original index, which the sub-matrix check below needs.
        std::vector<bool> keptRow(7, false), keptCol(8, false);
        for (int i = 0; i < r.nRows; ++i) keptRow[r.rowMap[i]] = true;
        for (int j = 0; j < r.nCols; ++j) keptCol[r.colMap[j]] = true;
        // Survivors are ascending and each has k nonzeros among the others.
        for (int i = 1; i < r.nRows; ++i) EXPECT_LT(r.rowMap[i - 1], r.rowMap[i]);
        for (int i = 0; i < r.nRows; ++i) {
            // Counts within R, not g: a row that had enough nonzeros at first may lose some when
            // columns are dropped, and must then go too.
            int count = 0;
            for (int j = 0; j < r.nCols; ++j) count += r.R(i, j) != 0.0;
            EXPECT_GE(count, k) << "seed " << seed << " row " << r.rowMap[i];
        }
        for (int j = 0; j < r.nCols; ++j) {
            int count = 0;
            for (int i = 0; i < r.nRows; ++i) count += r.R(i, j) != 0.0;
            EXPECT_GE(count, k) << "seed " << seed << " column " << r.colMap[j];
        }
        // Every k x k sub-matrix without zero entries lies inside.
        for (const auto& rs : subsets(7, k))
            for (const auto& cs : subsets(8, k)) {
                // Each row and column of a sub-matrix without zeros has k nonzeros inside it. None
                // of them can therefore be the first to fall below k, and all must survive.
                bool full = true;
                for (int i : rs)
                    for (int j : cs) full = full && g(i, j) != 0.0;
                if (!full) continue;
                for (int i : rs) EXPECT_TRUE(keptRow[i]) << "seed " << seed << " row " << i;
                for (int j : cs) EXPECT_TRUE(keptCol[j]) << "seed " << seed << " column " << j;
            }
    }
}

} // namespace
