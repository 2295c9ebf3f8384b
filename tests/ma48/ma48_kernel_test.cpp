// The sparse LU kernel on its arrays: accuracy on random systems by each
// method, the transposed solve, duplicates, the reported storage, and the
// failures (bad sizes, indices, values, singular matrices, short storage,
// calls out of order).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/ma48/ma48_fixture.h"
#include "support/newton_kkt.h"
#include "support/tolerances.h"

namespace {

std::vector<double> rhsFor(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> v(-1.0, 1.0);
    std::vector<double> b(n);
    for (double& x : b) x = v(gen);
    return b;
}

struct Shape {
    int n, perRow, method;  // method: ICNTL(7)
};

class RandomSystems : public ::testing::TestWithParam<Shape> {};

TEST_P(RandomSystems, BackwardErrorIsAtRoundoffLevel)
{
    const Shape s = GetParam();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        Ma48 k(randomSparse(s.n, s.perRow, seed * 7919u + s.n), 20, s.method);
        ASSERT_GE(k.analyse(), 0) << "n " << s.n;
        EXPECT_GT(k.info[2], 0);
        ASSERT_EQ(k.factorize(), 0) << "n " << s.n << " seed " << seed;
        for (bool transposed : {false, true}) {
            const std::vector<double> b = rhsFor(s.n, seed);
            const std::vector<double> x = k.solve(b, transposed);
            ASSERT_EQ(k.info[0], 0);
            EXPECT_LE(backwardError(k.t, k.t.val, x, b, transposed), qotest::backwardErrorLimit(k.t.n))
                << "n " << s.n << " per row " << s.perRow << " method " << s.method
                << (transposed ? " transposed" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RandomSystems,
    ::testing::Values(Shape{1, 0, 0}, Shape{2, 1, 0}, Shape{10, 2, 0}, Shape{10, 2, 2},
                      Shape{10, 2, 3}, Shape{100, 1, 0}, Shape{100, 4, 1}, Shape{100, 4, 2},
                      Shape{100, 4, 3}, Shape{1000, 3, 0}, Shape{1000, 3, 2},
                      Shape{5000, 1, 0}, Shape{5000, 1, 2}));

// The analysis keeps the factors of its trial of the given values; the first
// factorization of the same values takes them, any other factorization
// factorizes. Each path solves to roundoff, by each method, and a copy of
// the arrays made after the analysis goes on by itself.
TEST(Ma48Kernel, FirstFactorizationOfTheAnalysedValuesTakesTheTrialFactors)
{
    for (const int method : {0, 1, 2, 3}) {
        const Triplets t = randomSparse(400, 3, 77 + method);
        Ma48 k(t, 20, method);
        ASSERT_EQ(k.analyse(), 0) << "method " << method;
        EXPECT_EQ(k.keep[0], 3) << "method " << method << ": the trial's factors are kept";
        const Ma48 copy = k;  // arrays copied after the analysis
        const std::vector<double> b = rhsFor(t.n, 3);
        ASSERT_EQ(k.factorize(), 0);
        EXPECT_EQ(k.keep[0], 4) << "method " << method << ": the trial's factors taken";
        for (bool transposed : {false, true})
            EXPECT_LE(backwardError(t, t.val, k.solve(b, transposed), b, transposed), 1e-12)
                << "method " << method << (transposed ? " transposed" : "");
        // The same values again: a real factorization, the same accuracy.
        ASSERT_EQ(k.factorize(), 0);
        EXPECT_EQ(k.keep[0], 2);
        EXPECT_LE(backwardError(t, t.val, k.solve(b), b), 1e-12) << "method " << method;
        // Other values on the copy: factorized, not taken from the trial.
        Ma48 other = copy;
        std::vector<double> changed(t.val);
        changed[0] *= 1.5;
        ASSERT_EQ(other.factorize(changed), 0);
        EXPECT_EQ(other.keep[0], 2) << "method " << method;
        EXPECT_LE(backwardError(t, changed, other.solve(b), b), 1e-12) << "method " << method;
        // The copy's own first factorization of the analysed values.
        Ma48 same = copy;
        ASSERT_EQ(same.factorize(), 0);
        EXPECT_EQ(same.keep[0], 4);
        EXPECT_LE(backwardError(t, t.val, same.solve(b), b), 1e-12) << "method " << method;
    }
}

// Factors of a few flops an entry (a tridiagonal matrix: no fill, one
// multiply-subtract per entry) cost about as much to store as to compute
// again, so the analysis does not keep them, by either method; the first
// factorization of the analysed values then factorizes, within the storage
// the analysis asked for, and solves to roundoff.
TEST(Ma48Kernel, CheapTrialFactorsAreNotKept)
{
    for (const int n : {300, 5000}) {
        Triplets t;
        t.n = n;
        for (int i = 0; i < n; ++i) {
            if (i > 0) t.add(i, i - 1, -1.0 - 0.01 * (i % 5));
            t.add(i, i, 4.0 + 0.1 * (i % 3));
            if (i + 1 < n) t.add(i, i + 1, -1.0);
        }
        Ma48 k(t, 20, 1);
        ASSERT_EQ(k.analyse(), 0) << n;
        EXPECT_EQ(k.keep[0], 1) << n << ": analysed, the trial's factors not kept";
        const int need = k.info[2];
        const std::vector<double> b = rhsFor(n, 9);
        ASSERT_EQ(k.factorize(), 0) << n;
        EXPECT_EQ(k.keep[0], 2) << n << ": factorized";
        EXPECT_LE(k.info[3], need) << n << ": within the storage the analysis asked for";
        for (bool transposed : {false, true})
            EXPECT_LE(backwardError(t, t.val, k.solve(b, transposed), b, transposed),
                      qotest::backwardErrorLimit(n))
                << n << (transposed ? " transposed" : "");
    }
}

// A singular matrix's trial stores nothing: its factorization still fails.
TEST(Ma48Kernel, SingularAnalysedValuesStillFailToFactorize)
{
    Triplets t;
    t.n = 3;
    t.add(0, 0, 1.0);
    t.add(0, 1, 2.0);
    t.add(1, 0, 2.0);
    t.add(1, 1, 4.0);  // rows 1 and 2 dependent
    t.add(2, 2, 1.0);
    for (const int method : {1, 2}) {
        Ma48 k(t, 20, method);
        EXPECT_EQ(k.analyse(), 4) << "method " << method << ": the trial warns";
        EXPECT_EQ(k.keep[0], 1) << "method " << method;
        EXPECT_EQ(k.factorize(), -5) << "method " << method;
    }
}

// A grid Laplacian analysed left-looking leaves the multifrontal
// alternative's column order to the factorization that switches to it:
// values with tiny diagonals fill the left-looking factors in, the next
// factorization orders and takes the multifrontal method, and every round
// solves to roundoff.
TEST(Ma48Kernel, SwitchesToAnAlternativeOrderedWhenNeeded)
{
    const int g = 30, n = g * g;
    Triplets t;
    t.n = n;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            const int p = i * g + j;
            t.add(p, p, 4.0);
            if (i > 0) t.add(p, p - g, -1.0);
            if (i + 1 < g) t.add(p, p + g, -1.0);
            if (j > 0) t.add(p, p - 1, -1.0);
            if (j + 1 < g) t.add(p, p + 1, -1.0);
        }
    Ma48 k(t, 40);
    ASSERT_EQ(k.analyse(), 0);
    ASSERT_EQ(k.keep[1], 1) << "left-looking on the Laplacian";
    const int alt = 7 + 8 * n + 4;
    EXPECT_EQ(k.keep[alt], 2) << "the symmetric multifrontal alternative";
    EXPECT_EQ(k.keep[alt + 2], -1) << "its column order left pending";
    std::vector<double> tiny(t.val);
    for (int e = 0; e < t.ne(); ++e)
        if (t.row[e] == t.col[e]) tiny[e] = 1e-9;
    const std::vector<double> b = rhsFor(n, 5);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(k.factorize(tiny), 0) << "round " << round;
        EXPECT_LE(backwardError(t, tiny, k.solve(b), b), 1e-12) << "round " << round;
    }
    EXPECT_NE(k.keep[1], 1) << "switched to the multifrontal method";
}

TEST(Ma48Kernel, RefactorizesNewValuesWithTheAnalysis)
{
    Ma48 k(randomSparse(300, 3, 5));
    ASSERT_GE(k.analyse(), 0);
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> v(-1.0, 1.0);
    for (int round = 0; round < 3; ++round) {
        std::vector<double> vals(k.ne);
        for (double& x : vals) x = v(gen) * std::pow(10.0, 3 * round);
        ASSERT_EQ(k.factorize(vals), 0);
        const std::vector<double> b = rhsFor(k.n, round);
        EXPECT_LE(backwardError(k.t, vals, k.solve(b), b), qotest::backwardErrorLimit(k.t.n)) << "round " << round;
    }
}

TEST(Ma48Kernel, SmallestDiagonalBlockControl)
{
    // Sparse enough to split into many diagonal blocks.
    const Triplets t = randomSparse(300, 1, 17);
    int blocks[4];
    const int minBlock[4] = {0, 1, 20, 1000};
    for (int c = 0; c < 4; ++c) {
        Ma48 k(t, 20, 1);
        k.icntl[5] = minBlock[c];
        ASSERT_EQ(k.analyse(), 0) << "ICNTL(6) " << minBlock[c];
        blocks[c] = k.info[7];
        ASSERT_EQ(k.factorize(), 0);
        const std::vector<double> b = rhsFor(t.n, 2);
        for (bool transposed : {false, true})
            EXPECT_LE(backwardError(k.t, k.t.val, k.solve(b, transposed), b, transposed), qotest::backwardErrorLimit(k.t.n))
                << "ICNTL(6) " << minBlock[c] << (transposed ? " transposed" : "");
    }
    EXPECT_EQ(blocks[0], 1) << "no block-triangular form";
    EXPECT_GT(blocks[1], 10) << "the pattern should split";
    EXPECT_LT(blocks[2], blocks[1]) << "small blocks merged";
    EXPECT_LE(blocks[2], 300 / 20);
    EXPECT_EQ(blocks[3], 1) << "everything merged";
}

// A Newton matrix analysed with unit diagonals and factorized with
// diagonals spread over twelve orders of magnitude: the left-looking fill
// grows far beyond the multifrontal trial, and the next factorization
// switches method, with accurate solves throughout.
TEST(Ma48Kernel, SwitchesMethodWhenTheFillGrows)
{
    const qoio::QpForm f = newton_kkt::loadForm(QOMATH_TEST_DATA, "QGROW22");
    const newton_kkt::Kkt unit = newton_kkt::buildKkt(f, false);
    const newton_kkt::Kkt spread = newton_kkt::buildKkt(f, true);
    Triplets t;
    t.n = unit.order;
    t.row = unit.row;
    t.col = unit.col;
    t.val = unit.val;
    Ma48 k(t, 20);
    ASSERT_EQ(k.analyse(), 0);
    ASSERT_EQ(k.keep[1], 1) << "left-looking chosen on the unit diagonals";
    const std::vector<double> b = rhsFor(t.n, 6);
    const int expectedMethod[3] = {1, 3, 3};
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(k.factorize(spread.val), 0) << "round " << round;
        EXPECT_EQ(k.keep[1], expectedMethod[round]) << "round " << round;
        EXPECT_LE(backwardError(t, spread.val, k.solve(b), b), qotest::backwardErrorLimit(t.n)) << "round " << round;
    }
}

// Symmetric values are analysed without the stressed-diagonal trial: a
// sparse symmetric matrix with a dominant diagonal asks for the storage of
// its own factors (diagonal pivots), once by the left-looking method and,
// when the elimination is large and nearly dense, by the multifrontal one.
// An unsymmetric change to the values still gets a factorization.
TEST(Ma48Kernel, SymmetricValuesAnalysedForTheirOwnFill)
{
    for (const int n : {300, 1500}) {
        std::mt19937 gen(11);
        std::uniform_int_distribution<int> pick(0, n - 1);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        Triplets t;
        t.n = n;
        std::vector<double> rowSum(n, 0.0);
        for (int e = 0; e < 4 * n; ++e) {
            const int i = pick(gen), j = pick(gen);
            if (i == j) continue;
            const double v = value(gen);
            t.add(i, j, v);
            t.add(j, i, v);
            rowSum[i] += std::fabs(v);
            rowSum[j] += std::fabs(v);
        }
        for (int i = 0; i < n; ++i) t.add(i, i, 1.0 + rowSum[i]);
        Ma48 k(t);
        ASSERT_EQ(k.analyse(), 0) << n;
        const int need = k.info[2];
        // Order 300: 9*10^6 flops over 300 rows, dense enough for the
        // multifrontal method's kernels (the two methods take about the same
        // time). Order 1500: about 2*10^8 flops, above what counts as dense,
        // so the multifrontal trial alone (3.5 times faster than left-looking).
        EXPECT_EQ(k.info[6], 2) << n << ": method, flops " << k.rinfo[0];
        if (n > 300) {
            EXPECT_EQ(k.info[9], 0) << "no left-looking trial";
        }
        std::vector<double> b(n);
        for (int i = 0; i < n; ++i) b[i] = value(gen);
        ASSERT_EQ(k.factorize(), 0) << n;
        EXPECT_EQ(k.info[3], need) << n << ": the factors take what the analysis measured";
        EXPECT_LE(backwardError(t, t.val, k.solve(b), b), qotest::backwardErrorLimit(t.n)) << n;
        std::vector<double> skew(t.val);
        for (int e = 0; e < t.ne(); e += 2) skew[e] *= 0.5;
        ASSERT_EQ(k.factorize(skew), 0) << n;
        EXPECT_LE(backwardError(t, skew, k.solve(b), b), qotest::backwardErrorLimit(t.n)) << n;
    }
}

// A grid Laplacian large enough for the multifrontal trial alone: its one
// block's order of the left-looking analysis serves the symmetric strategy,
// whose diagonal pivots the first factorization takes from the trial, and
// later values factorize with the same analysis.
TEST(Ma48Kernel, LargeGridLaplacianTakesTheSymmetricMultifrontalMethod)
{
    const int g = 170, n = g * g;
    Triplets t;
    t.n = n;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            const int p = i * g + j;
            t.add(p, p, 4.0);
            if (i > 0) t.add(p, p - g, -1.0);
            if (i + 1 < g) t.add(p, p + g, -1.0);
            if (j > 0) t.add(p, p - 1, -1.0);
            if (j + 1 < g) t.add(p, p + 1, -1.0);
        }
    Ma48 k(t, 40);
    ASSERT_EQ(k.analyse(), 0);
    EXPECT_EQ(k.info[6], 2) << "symmetric multifrontal, flops " << k.rinfo[0];
    EXPECT_EQ(k.info[9], 0) << "no left-looking trial";
    const int need = k.info[2];
    const std::vector<double> b = rhsFor(n, 8);
    ASSERT_EQ(k.factorize(), 0);
    EXPECT_EQ(k.info[3], need) << "the trial's factors";
    EXPECT_LE(backwardError(t, t.val, k.solve(b), b), 1e-12);
    std::vector<double> shifted(t.val);
    for (int e = 0; e < t.ne(); ++e)
        if (t.row[e] == t.col[e]) shifted[e] = 4.5 + (e % 7) * 0.1;
    ASSERT_EQ(k.factorize(shifted), 0);
    EXPECT_LE(backwardError(t, shifted, k.solve(b), b), 1e-12);
}

TEST(Ma48Kernel, SumsDuplicateEntries)
{
    // [[2, 1], [0, 3]] given with (1,1) split into 1.5 + 0.5.
    Triplets t;
    t.n = 2;
    t.add(0, 0, 1.5);
    t.add(0, 1, 1.0);
    t.add(1, 1, 3.0);
    t.add(0, 0, 0.5);
    Ma48 k(t);
    ASSERT_EQ(k.analyse(), 0);
    EXPECT_EQ(k.info[4], 3);  // distinct entries
    EXPECT_EQ(k.info[5], 1);  // duplicates
    ASSERT_EQ(k.factorize(), 0);
    const std::vector<double> x = k.solve({4.0, 3.0});
    EXPECT_NEAR(x[0], 1.5, 1e-15);
    EXPECT_NEAR(x[1], 1.0, 1e-15);
}

// Entries in any order make the same pattern as the same entries row by
// row: the same distinct entries and duplicates, and accurate solves.
TEST(Ma48Kernel, EntryOrderDoesNotMatter)
{
    const Triplets byRows = randomSparse(400, 3, 23);
    Triplets shuffled = byRows;
    std::vector<int> order(byRows.ne());
    for (int e = 0; e < byRows.ne(); ++e) order[e] = e;
    std::shuffle(order.begin(), order.end(), std::mt19937(29));
    for (int e = 0; e < byRows.ne(); ++e) {
        shuffled.row[e] = byRows.row[order[e]];
        shuffled.col[e] = byRows.col[order[e]];
        shuffled.val[e] = byRows.val[order[e]];
    }
    Ma48 a(byRows), b(shuffled);
    ASSERT_EQ(a.analyse(), 0);
    ASSERT_EQ(b.analyse(), 0);
    EXPECT_EQ(b.info[4], a.info[4]) << "distinct entries";
    EXPECT_EQ(b.info[5], a.info[5]) << "duplicates";
    ASSERT_EQ(b.factorize(), 0);
    const std::vector<double> rhs = rhsFor(400, 4);
    EXPECT_LE(backwardError(shuffled, shuffled.val, b.solve(rhs), rhs), 1e-12);
}

TEST(Ma48Kernel, CopiedArraysFactorizeAndSolveOnTheirOwn)
{
    Ma48 k(randomSparse(200, 3, 9));
    ASSERT_GE(k.analyse(), 0);
    ASSERT_EQ(k.factorize(), 0);
    Ma48 copy = k;
    std::vector<double> other(k.t.val);
    for (double& v : other) v *= -2.0;
    ASSERT_EQ(k.factorize(other), 0);
    const std::vector<double> b = rhsFor(k.n, 3);
    EXPECT_LE(backwardError(copy.t, copy.t.val, copy.solve(b), b), qotest::backwardErrorLimit(copy.t.n));
    EXPECT_LE(backwardError(k.t, other, k.solve(b), b), qotest::backwardErrorLimit(k.t.n));
}

TEST(Ma48Kernel, ThresholdPivotingSurvivesTinyDiagonals)
{
    // [[eps, 1], [1, 1]]: a diagonal pivot would be disastrous.
    Triplets t;
    t.n = 2;
    t.add(0, 0, 1e-20);
    t.add(0, 1, 1.0);
    t.add(1, 0, 1.0);
    t.add(1, 1, 1.0);
    for (int method : {1, 2}) {
        Ma48 k(t, 20, method);
        ASSERT_GE(k.analyse(), 0);
        ASSERT_EQ(k.factorize(), 0);
        const std::vector<double> b{1.0, 2.0};
        const std::vector<double> x = k.solve(b);
        EXPECT_NEAR(x[0], 1.0, 1e-15) << "method " << method;
        EXPECT_NEAR(x[1], 1.0, 1e-15) << "method " << method;
    }
}

// Each failure as INFO(1), never a crash or a silent result.
TEST(Ma48Kernel, RejectsBadArguments)
{
    Triplets t = randomSparse(5, 2, 1);
    {
        Ma48 k(t);
        k.n = 0;
        EXPECT_EQ(k.analyse(), -1);
    }
    {
        Ma48 k(t);
        k.ne = 0;
        EXPECT_EQ(k.analyse(), -2);
    }
    for (int bad : {0, 6, -3}) {
        Triplets u = t;
        u.row[2] = bad;
        Ma48 k(u);
        EXPECT_EQ(k.analyse(), -6) << "row index " << bad;
        Triplets v = t;
        v.col[1] = bad;
        Ma48 kc(v);
        EXPECT_EQ(kc.analyse(), -6) << "column index " << bad;
    }
}

TEST(Ma48Kernel, RejectsNonFiniteValues)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        Triplets t = randomSparse(20, 2, 4);
        Ma48 k(t);
        ASSERT_GE(k.analyse(), 0);
        std::vector<double> vals(t.val);
        vals[7] = bad;
        EXPECT_EQ(k.factorize(vals), -7);
        k.t.val[3] = bad;
        EXPECT_EQ(k.analyse(), -7);
    }
}

TEST(Ma48Kernel, ReportsSingularMatrices)
{
    // Structurally singular: row 3 is empty of columns 1..2 and column 3 is
    // used by row 3 only... a 3x3 with two rows on the same single column.
    Triplets s;
    s.n = 3;
    s.add(0, 0, 1.0);
    s.add(1, 0, 2.0);
    s.add(2, 1, 1.0);
    s.add(2, 2, 1.0);
    for (int method : {0, 1, 2, 3}) {
        Ma48 k(s, 20, method);
        EXPECT_EQ(k.analyse(), -4) << "method " << method;
    }
    // Numerically singular: rank 1 values on a full pattern.
    Triplets r;
    r.n = 2;
    r.add(0, 0, 1.0);
    r.add(0, 1, 2.0);
    r.add(1, 0, 2.0);
    r.add(1, 1, 4.0);
    for (int method : {1, 2}) {
        Ma48 k(r, 20, method);
        EXPECT_EQ(k.analyse(), 4) << "method " << method;  // a warning
        EXPECT_EQ(k.factorize(), -5) << "method " << method;
        k.solve({1.0, 1.0});
        EXPECT_EQ(k.info[0], -8) << "no factors to solve with";
        ASSERT_EQ(k.factorize({1.0, 2.0, 2.0, 5.0}), 0);
        const std::vector<double> x = k.solve({3.0, 7.0});
        EXPECT_NEAR(x[0], 1.0, 1e-14);
        EXPECT_NEAR(x[1], 1.0, 1e-14);
    }
    // A pivot below the absolute tolerance counts as zero: the test is on the
    // unscaled pivot (the row scaling makes every pivot here 1), by each method.
    for (const int method : {1, 3}) {
        Triplets d;
        d.n = 2;
        d.add(0, 0, 1e-9);
        d.add(1, 1, 2e-8);
        Ma48 k(d, 20, method);
        k.cntl[3] = 1e-8;
        ASSERT_GE(k.analyse(), 0) << "method " << method;
        EXPECT_EQ(k.factorize(), -5) << "method " << method;
        k.cntl[3] = 5e-10;
        ASSERT_EQ(k.factorize(), 0) << "method " << method << ": both pivots above 5e-10";
    }
}

TEST(Ma48Kernel, ShortStorageAsksForMore)
{
    Triplets t = randomSparse(400, 4, 2);
    Ma48 k(t, 1);  // LA = NE: too short even for the analysis
    EXPECT_EQ(k.analyseOnce(), -3);
    EXPECT_GT(k.info[3], k.la);
    k.resize(k.info[3]);  // room for the analysis, not for the factors
    EXPECT_EQ(k.analyseOnce(), -3);
    const int need = k.info[2];
    EXPECT_GT(need, k.la);
    k.resize(need);
    EXPECT_EQ(k.analyseOnce(), 0);
    EXPECT_EQ(k.info[2], need);
    EXPECT_EQ(k.factorize(), 0);
    EXPECT_LE(k.info[2], need) << "the factors of the analysed values fit";
}

TEST(Ma48Kernel, CallsOutOfOrderAreErrors)
{
    Triplets t = randomSparse(10, 2, 3);
    Ma48 k(t);
    EXPECT_EQ(k.factorize(), -8);
    k.solve(std::vector<double>(10, 1.0));
    EXPECT_EQ(k.info[0], -8);
    ASSERT_GE(k.analyse(), 0);
    k.solve(std::vector<double>(10, 1.0));
    EXPECT_EQ(k.info[0], -8);
}

} // namespace
