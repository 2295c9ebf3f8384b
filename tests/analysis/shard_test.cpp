// Shards of the enumeration: every partition of the candidates into
// contiguous shards, run separately and merged in order, gives the counters,
// findings, singular candidates and report of the whole run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis_support.h"

using namespace analysis_test;

namespace {

struct Case {
    int m, n, k, mode;
    bool dense;
    double zeroShare;
    double threshold;
};

std::string report(const QoSVDAnalysis& a)
{
    std::ostringstream os;
    a.printAnalysis(os);
    return os.str();
}

std::string describe(const Vector<SVDSubMatrix>& v)
{
    std::ostringstream os;
    os.precision(17);
    for (int i = 0; i < v.getSize(); ++i) {
        const SVDSubMatrix& f = v[i];
        for (int r : indices(f.rowIndices)) os << r << ' ';
        os << "| ";
        for (int c : indices(f.colIndices)) os << c << ' ';
        os << "| " << f.conditionNumber << ' ' << f.rga << '\n';
    }
    return os.str();
}

QoSVDAnalysis makeAnalysis(const Case& c, unsigned seed)
{
    Matrix<double> g = randomGains(c.m, c.n, seed, c.zeroShare);
    // A pair of nearly dependent rows and one exactly dependent, so that
    // findings and singular candidates both occur.
    for (int j = 0; j < c.n; ++j) {
        g(1, j) = 2.0 * g(0, j) + 1e-4 * g(1, j);
        g(c.m - 1, j) = -3.0 * g(0, j);
    }
    Vector<double> w(c.m);
    for (int i = 0; i < c.m; ++i) w[i] = 0.5 + i;
    QoSVDAnalysis a(g, c.mode == 1 ? w : Vector<double>(), c.k, c.mode, c.dense, c.threshold);
    a.keepSingular = true;
    return a;
}

// Runs `a` as the shards cut at `cuts` (ascending, the last one the total)
// and merges them.
QoSVDAnalysis runSharded(const QoSVDAnalysis& a, const std::vector<long long>& cuts)
{
    QoSVDAnalysis merged;
    long long from = 0;
    for (size_t s = 0; s < cuts.size(); ++s) {
        QoSVDAnalysis shard(a);
        shard.setShard(from, cuts[s] - from);
        shard.computeAnalysis();
        if (s == 0)
            merged = shard;
        else
            merged.mergeShard(shard);
        from = cuts[s];
    }
    return merged;
}

long long total(const Case& c)
{
    Probe p;
    return static_cast<long long>(p.binom(c.m, c.k)) * p.binom(c.n, c.k);
}

} // namespace

// Every scaling mode, k = 1 ... 3, dense and sparse, zeros or not: 1, 3
// and 4 shards (cut inside row sets) and shards of 7 candidates each give
// the serial run's counters, findings in order, singular list and report
// bytes.
TEST(AnalysisShards, MergedShardsEqualTheSerialRun)
{
    const std::vector<Case> cases = {
        {5, 4, 1, 0, true, 0.2, 1.5},  {7, 6, 2, 0, true, 0.15, 3.0}, {7, 6, 2, 0, false, 0.15, 3.0},
        {6, 7, 3, 0, true, 0.2, 10.0}, {6, 7, 3, 0, false, 0.2, 10.0}, {7, 5, 2, 1, true, 0.1, 3.0},
        {6, 6, 3, 1, false, 0.1, 10.0}, {7, 6, 2, 2, true, 0.0, 3.0},  {6, 6, 3, 2, false, 0.3, 10.0},
        {7, 6, 2, 3, true, 0.1, 3.0},  {6, 7, 3, 3, true, 0.0, 10.0},  {7, 6, 2, 4, true, 0.1, 3.0},
        {6, 6, 3, 4, true, 0.2, 10.0}, {6, 6, 1, 4, false, 0.3, 1.5},  {8, 8, 3, 0, false, 0.5, 10.0},
    };
    unsigned seed = 11;
    for (const Case& c : cases) {
        const QoSVDAnalysis a = makeAnalysis(c, seed++);
        QoSVDAnalysis serial(a);
        serial.computeAnalysis();
        const long long t = total(c);
        ASSERT_GT(t, 8) << "case too small to cut";

        std::vector<std::vector<long long>> partitions = {
            {t}, {t / 3 + 1, 2 * t / 3, t}, {1, t / 2, t / 2, t}, // an empty shard among them
        };
        std::vector<long long> sevens;
        for (long long x = 7; x < t; x += 7) sevens.push_back(x);
        sevens.push_back(t);
        partitions.push_back(sevens);

        for (const auto& cuts : partitions) {
            const QoSVDAnalysis merged = runSharded(a, cuts);
            const std::string what = "m " + std::to_string(c.m) + " n " + std::to_string(c.n) + " k " +
                                     std::to_string(c.k) + " mode " + std::to_string(c.mode) +
                                     (c.dense ? " dense" : " sparse") + ", " + std::to_string(cuts.size()) +
                                     " shards";
            EXPECT_EQ(merged.combinationCount, serial.combinationCount) << what;
            EXPECT_EQ(merged.analysisCount, serial.analysisCount) << what;
            EXPECT_EQ(merged.singularCount, serial.singularCount) << what;
            EXPECT_EQ(describe(merged.results), describe(serial.results)) << what;
            EXPECT_EQ(describe(merged.singularResults), describe(serial.singularResults)) << what;
            EXPECT_EQ(report(merged), report(serial)) << what;
        }
        if (c.k > 1) {
            EXPECT_GT(serial.results.getSize(), 0) << "k " << c.k << " mode " << c.mode << ": expected findings";
            EXPECT_GT(serial.singularCount, 0) << "k " << c.k << " mode " << c.mode << ": expected singular candidates";
        }
    }
}

// A shard is the candidates of its index range: for each index alone the
// one-candidate shard enumerates exactly that candidate (its finding or
// singular record carries the row and column sets of that rank).
TEST(AnalysisShards, OneCandidateShardsFollowTheEnumerationOrder)
{
    const Case c{6, 5, 2, 0, false, 0.0, -1.0}; // every candidate is recorded
    const QoSVDAnalysis a = makeAnalysis(c, 3);
    const auto rowSets = subsets(c.m, c.k), colSets = subsets(c.n, c.k);
    long long index = 0;
    for (const auto& rs : rowSets)
        for (const auto& cs : colSets) {
            QoSVDAnalysis one(a);
            one.setShard(index++, 1);
            one.computeAnalysis();
            ASSERT_EQ(one.combinationCount, 1);
            ASSERT_EQ(one.results.getSize(), 1);
            std::vector<int> rows = rs, cols = cs;
            for (int& r : rows) ++r;
            for (int& x : cols) ++x;
            EXPECT_EQ(indices(one.results[0].rowIndices), rows) << "index " << index - 1;
            EXPECT_EQ(indices(one.results[0].colIndices), cols) << "index " << index - 1;
        }
    // Beyond the end: an empty shard.
    QoSVDAnalysis past(a);
    past.setShard(index + 5, 10);
    past.computeAnalysis();
    EXPECT_EQ(past.combinationCount, 0);
    EXPECT_EQ(past.results.getSize(), 0);
}

// Singular candidates never become findings (threshold >= 1) but are
// counted, and listed on request: a rank-1 gain matrix has only singular
// candidates for k = 2.
TEST(AnalysisShards, SingularCandidatesAreCountedAndListed)
{
    Matrix<double> g(4, 3);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) g(i, j) = (i + 1.0) * (j + 2.0);
    for (bool dense : {true, false}) {
        QoSVDAnalysis a(g, Vector<double>(), 2, 0, dense, 10.0);
        a.computeAnalysis();
        EXPECT_EQ(a.results.getSize(), 0);
        EXPECT_EQ(a.singularCount, 18) << (dense ? "dense" : "sparse") << ": C(4,2) * C(3,2) candidates";
        EXPECT_EQ(a.singularResults.getSize(), 0) << "kept only on request";
        a.keepSingular = true;
        a.computeAnalysis();
        ASSERT_EQ(a.singularResults.getSize(), 18);
        EXPECT_EQ(indices(a.singularResults[0].rowIndices), (std::vector<int>{1, 2}));
        EXPECT_EQ(indices(a.singularResults[17].colIndices), (std::vector<int>{2, 3}));
        EXPECT_EQ(a.singularResults[5].conditionNumber, 0.0);
    }
}

// A shard may belong to an enumeration too large for 32-bit counters as
// long as its own candidates fit; the whole run is refused.
TEST(AnalysisShards, LargeEnumerationsRunInShards)
{
    const Matrix<double> g = randomGains(60, 60, 5);
    QoSVDAnalysis a(g, Vector<double>(), 4, 0, true, 1e6); // C(60,4)^2 > 2^31
    EXPECT_THROW(a.computeAnalysis(), QoMathLA::xmsg);
    const long long t = 487635LL * 487635LL;
    a.setShard(t - 1000, 1000);
    a.computeAnalysis();
    EXPECT_EQ(a.combinationCount, 1000);
    // The last candidate of the enumeration: the last row and column sets.
    a.setShard(t - 1, 5);
    a.thresholdConditionNumber = -1.0; // record it whatever its condition
    a.computeAnalysis();
    ASSERT_EQ(a.results.getSize(), 1);
    EXPECT_EQ(indices(a.results[0].rowIndices), (std::vector<int>{57, 58, 59, 60}));
    EXPECT_EQ(indices(a.results[0].colIndices), (std::vector<int>{57, 58, 59, 60}));
}

// Merged counters stay within 32 bits: a merge that would pass INT_MAX is
// refused and changes nothing.
TEST(AnalysisShards, MergeRefusesCountersBeyond32Bits)
{
    const Case c{5, 5, 2, 0, false, 0.0, 1.5};
    QoSVDAnalysis a = makeAnalysis(c, 1), b = makeAnalysis(c, 2);
    a.computeAnalysis();
    b.computeAnalysis();
    const int findings = a.results.getSize();
    a.combinationCount = 2147483647 - 10;
    EXPECT_THROW(a.mergeShard(b), QoMathLA::xmsg);
    EXPECT_EQ(a.combinationCount, 2147483647 - 10);
    EXPECT_EQ(a.results.getSize(), findings) << "a refused merge keeps the findings";
}
