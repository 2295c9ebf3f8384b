// Findings and analysis objects as values; the subset enumeration.
#include <gtest/gtest.h>

#include "analysis_support.h"
#include "analysis/analysis_internal.h"

namespace {

using namespace analysis_test;

// Copies a brace list into a Vector indexed from 0. The size comes from the list, so an empty list
// gives an empty Vector. The running index is needed because an initializer_list has no subscript.
Vector<int> intsOf(std::initializer_list<int> values)
{
    Vector<int> v(static_cast<int>(values.size()));
    int i = 0;
    for (int x : values) v[i++] = x;
    return v;
}

// The finding is built from a view into a longer vector and then every way out of it is tried: the
// fields, the getters, the copy constructor and the assignment. After each copy one side is
// changed and the other must keep its old value, which fails as soon as two of them share storage.
TEST(SVDSubMatrix, StoresCompactCopiesAndHandsOutIndependentOnes)
{
    Vector<int> rows = intsOf({1, 3, 7, 9});
    const Vector<int> view = rows(QoMathLA::Range(1, 2, 1)); // (3, 7)
    SVDSubMatrix f(view, intsOf({2, 4}), 531.25, -0.5);
    rows[1] = 100; // the finding holds its own copy
    EXPECT_EQ(indices(f.rowIndices), (std::vector<int>{3, 7}));
    // The copy is indexed from 0, although the view starts at element 1 of rows.
    EXPECT_EQ(f.rowIndices.first, 0);
    EXPECT_EQ(f.getConditionNumber(), 531.25);
    EXPECT_EQ(f.getRGA(), -0.5);

    // The getter's result belongs to the caller: writing -1 into it must leave the 3 in the
    // finding.
    Vector<int> got = f.getRowIndices();
    got[0] = -1;
    EXPECT_EQ(f.rowIndices[0], 3);
    EXPECT_EQ(got.typeCode, 0);
    EXPECT_EQ(indices(f.getColIndices()), (std::vector<int>{2, 4}));

    // One object goes through the copy constructor and the other through assignment, as either
    // could share storage on its own. The source is changed only after both exist.
    SVDSubMatrix copy(f), assigned;
    assigned = f;
    f.colIndices[0] = 99;
    EXPECT_EQ(copy.colIndices[0], 2);
    EXPECT_EQ(assigned.colIndices[0], 2);
    EXPECT_EQ(assigned.conditionNumber, 531.25);

    const SVDSubMatrix fresh;
    EXPECT_EQ(fresh.rowIndices.getSize(), 0);
    // An empty index vector has last one below first, so size 0 goes with the bounds 0 and -1.
    EXPECT_EQ(fresh.rowIndices.last, -1);
    EXPECT_EQ(fresh.conditionNumber, 0.0);
}

// The operator puts the larger condition number first, so an ordinary ascending sort lists
// findings from worst to best: 500 < 50 holds and 5 < 50 does not. Each pair is compared in both
// directions. Equal values, and a NaN on either side, give false both ways.
TEST(SVDSubMatrix, OrdersByDecreasingConditionNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double a, b;
        bool aBeforeB, bBeforeA;
    } cases[] = {{500, 50, true, false},  {5, 50, false, true},    {50, 50, false, false},
                 {nan, 50, false, false}, {50, nan, false, false}, {nan, nan, false, false}};
    for (const auto& c : cases) {
        const SVDSubMatrix a(Vector<int>(), Vector<int>(), c.a, 0),
            b(Vector<int>(), Vector<int>(), c.b, 0);
        EXPECT_EQ(a < b, c.aBeforeB) << c.a << " < " << c.b;
        EXPECT_EQ(b < a, c.bBeforeA) << c.b << " < " << c.a;
    }
}

TEST(SVDSubMatrix, VectorOfFindingsCopiesElementByElement)
{
    Vector<SVDSubMatrix> v(2);
    EXPECT_EQ(v.typeCode, 3);
    v[0] = SVDSubMatrix(intsOf({1, 2}), intsOf({3, 4}), 10, 1);
    Vector<SVDSubMatrix> w;
    w = v;
    // If the assignment had copied only the outer elements and left the index vectors shared, w[0]
    // would now read 42 instead of 1. The pointer comparison below catches the same sharing
    // directly.
    v[0].rowIndices[0] = 42;
    EXPECT_EQ(w[0].rowIndices[0], 1);
    EXPECT_NE(w[0].rowIndices.storage.data, v[0].rowIndices.storage.data);
}

// Construction only stores the settings. The counters, the findings and the time estimate stay at
// zero because computeAnalysis is not called, even though the gains given here are usable.
TEST(QoSVDAnalysis, FreshObjectHasNoFindings)
{
    const QoSVDAnalysis a(rowsOf({{1, 2}, {3, 4}}), Vector<double>(), 2, 0, true, 10.0);
    EXPECT_EQ(a.getResults().getSize(), 0);
    EXPECT_EQ(a.combinationCount, 0);
    EXPECT_EQ(a.analysisCount, 0);
    EXPECT_EQ(a.estimateTimeRequired(), 0);
    EXPECT_EQ(a.subMatrixSize, 2);
    EXPECT_EQ(a.scalingMode, 0);
    EXPECT_TRUE(a.denseOnly);
    EXPECT_EQ(a.thresholdConditionNumber, 10.0);

    const QoSVDAnalysis empty;
    EXPECT_EQ(empty.subMatrixSize, 0);
    EXPECT_EQ(empty.scalingMode, 0);
    EXPECT_FALSE(empty.denseOnly);
    EXPECT_EQ(empty.gainMatrix.getRows(), 0);
}

TEST(QoSVDAnalysis, CopiesNeverShareFindings)
{
    // Condition numbers are never below 0, so a threshold of -1 turns each candidate into a
    // finding: C(4,2) * C(4,2) = 6 * 6 = 36.
    QoSVDAnalysis source(randomGains(4, 4, 7), Vector<double>(), 2, 0, true, -1.0);
    source.computeAnalysis();
    ASSERT_EQ(source.results.getSize(), 36);

    QoSVDAnalysis assigned;
    assigned = source;
    const QoSVDAnalysis copied(source);
    EXPECT_EQ(assigned.combinationCount, 36);
    EXPECT_EQ(copied.analysisCount, 36);

    // All three changes come after the copies were taken: an edited index, an edited gain and a
    // new run that replaces the source's findings. Neither copy may see any of them.
    source.results[0].rowIndices[0] = 77;
    source.gainMatrix(0, 0) = 123.0;
    source.computeAnalysis();
    // The list holds pointers so that the loop looks at the two objects themselves. A list of
    // values would copy them once more and test those copies instead.
    for (const QoSVDAnalysis* t : std::initializer_list<const QoSVDAnalysis*>{&assigned, &copied}) {
        EXPECT_EQ(t->results[0].rowIndices[0], 1);
        EXPECT_NE(t->gainMatrix(0, 0), 123.0);
        EXPECT_NE(t->results[0].rowIndices.storage.data, source.results[0].rowIndices.storage.data);
    }

    const Vector<SVDSubMatrix> got = source.getResults();
    EXPECT_EQ(got.getSize(), 36);
    EXPECT_EQ(got.first, 0);
    EXPECT_EQ(got.typeCode, 3);
    EXPECT_NE(got[0].rowIndices.storage.data, source.results[0].rowIndices.storage.data);
}

// A k outside 0 ... n gives 0 and is not an error. C(33, 16) = 1166803110 is still below the
// 32-bit limit of 2147483647, so it has to come out exactly.
TEST(Combinations, BinomialCoefficients)
{
    Probe p;
    const struct {
        int n, k, value;
    } cases[] = {
        {5, 2, 10},           {5, 0, 1}, {5, 5, 1}, {5, 1, 5}, {60, 2, 1770}, {30, 3, 4060},
        {33, 16, 1166803110}, {1, 1, 1}, {5, 7, 0}, {5, -1, 0}};
    for (const auto& c : cases) EXPECT_EQ(p.binom(c.n, c.k), c.value) << c.n << " choose " << c.k;
    // C(34, 17) = 2333606220 does not fit 32 bits.
    EXPECT_THROW(p.binom(34, 17), QoMathLA::xmsg);
}

TEST(Combinations, LexicographicWalk)
{
    Probe p;
    // With the flag at 1 the array's contents do not matter, hence the -1 entries: the call writes
    // the first subset {0, 1} and clears the flag. Later calls step on from what the array holds.
    int c[2] = {-1, -1}, first = 1;
    const int expected[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (const auto& e : expected) {
        p.combi154(4, 2, c, &first);
        EXPECT_EQ(c[0], e[0]);
        EXPECT_EQ(c[1], e[1]);
        EXPECT_EQ(first, 0);
    }
    p.combi154(4, 2, c, &first); // past the last subset: unchanged
    EXPECT_EQ(c[0], 2);
    EXPECT_EQ(c[1], 3);

    // binom(n, k) calls visit every subset once, in lexicographic order.
    for (int n = 1; n <= 7; ++n)
        for (int k = 1; k <= n; ++k) {
            const auto all = subsets(n, k);
            ASSERT_EQ(p.binom(n, k), static_cast<int>(all.size()));
            std::vector<int> set(k);
            // The flag has to be set to 1 again for each pair of n and k, or the walk would try to
            // continue from the zeros in the new array. Within one walk the same array must be
            // passed back unchanged.
            int f = 1;
            for (const auto& s : all) {
                p.combi154(n, k, set.data(), &f);
                ASSERT_EQ(set, s) << n << " choose " << k;
            }
        }
}

// Both directions are checked against the position in the reference list, not just against each
// other, since two functions with the same wrong order would still be inverse. For n = 4 and k =
// 2, rank 3 stands for {1, 2}, after {0, 1}, {0, 2} and {0, 3}.
TEST(Combinations, RankAndSubsetAreInverseInEnumerationOrder)
{
    using namespace QoMathLA::analysis_detail;
    for (int n = 1; n <= 8; ++n)
        for (int k = 1; k <= n; ++k) {
            const auto all = subsets(n, k); // lexicographic
            ASSERT_EQ(subsetCount(n, k), static_cast<long long>(all.size())) << n << " choose " << k;
            std::vector<int> set(k);
            for (size_t r = 0; r < all.size(); ++r) {
                subsetOfRank(n, k, static_cast<long long>(r), set.data());
                ASSERT_EQ(set, all[r]) << "subset of rank " << r << " of " << n << " choose " << k;
                ASSERT_EQ(rankOfSubset(n, k, all[r].data()), static_cast<long long>(r))
                    << "rank of subset " << r << " of " << n << " choose " << k;
            }
        }
    // The enumeration counts in 32 bits: C(33, 16) fits, C(34, 17) does not.
    EXPECT_EQ(subsetCount(33, 16), 1166803110);
    // A count that does not fit is reported as -1 here, whereas binom throws for the same
    // arguments. Callers must test for it before using the count.
    EXPECT_EQ(subsetCount(34, 17), -1);
    EXPECT_EQ(subsetCount(5, 7), 0);
    // The last of C(33, 16) subsets, {17, ..., 32}, has the last rank.
    std::vector<int> last(16);
    for (int i = 0; i < 16; ++i) last[i] = 17 + i;
    // Ranks start at 0, so the last one is the count less 1. This also takes the rank computation
    // close to its largest values without walking the enumeration.
    EXPECT_EQ(rankOfSubset(33, 16, last.data()), 1166803110 - 1);
}

} // namespace
