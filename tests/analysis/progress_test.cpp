// The progress callback of a running analysis.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "analysis_support.h"

using namespace analysis_test;

namespace {

// Keeps each reported position in order, and the total from the latest call. A total of -1 means
// that no call has come.
struct Calls {
    std::vector<long long> done;
    long long total = -1;
    // A static member converts to a plain function pointer, so the object has to travel through
    // the context argument. The context must point to a Calls that is still alive while the
    // analysis runs.
    static void record(void* context, long long done, long long total)
    {
        auto* self = static_cast<Calls*>(context);
        self->done.push_back(done);
        self->total = total;
    }
};

// Calls in this unnamed namespace find this function first, so it hides the one that analysis_test
// offers. The fixed seed makes each run draw the same gains.
Matrix<double> randomGains(int m, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix<double> g(m, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) g(i, j) = u(rng);
    return Matrix<double>(g);
}

TEST(AnalysisProgress, ReportsEveryIntervalAndOnceAtTheEnd)
{
    for (bool dense : {true, false}) {
        // 30 x 30 with k = 2: 435 * 435 = 189225 candidates.
        QoSVDAnalysis a(randomGains(30, 30, 5), Vector<double>(), 2, 0, dense, 100.0);
        Calls calls;
        a.setProgress(&Calls::record, &calls);
        a.computeAnalysis();
        const long long total = 435LL * 435LL;
        EXPECT_EQ(calls.total, total) << (dense ? "dense" : "sparse");
        // One call for each full interval, which the integer division counts, and one more at the
        // end.
        ASSERT_EQ(calls.done.size(), static_cast<size_t>(total / QoSVDAnalysis::kProgressInterval + 1));
        // The last entry is left out, as it holds the total and not a multiple of the interval.
        for (size_t i = 0; i + 1 < calls.done.size(); ++i)
            EXPECT_EQ(calls.done[i], static_cast<long long>(i + 1) * QoSVDAnalysis::kProgressInterval);
        EXPECT_EQ(calls.done.back(), total) << "the last call reports the whole enumeration";
        EXPECT_EQ(a.combinationCount, total);
    }
}

TEST(AnalysisProgress, UnsetChangesNothingAndCopiesCarryIt)
{
    const Matrix<double> g = randomGains(12, 9, 8);
    QoSVDAnalysis plain(g, Vector<double>(), 3, 0, true, 50.0);
    plain.computeAnalysis();

    QoSVDAnalysis watched(g, Vector<double>(), 3, 0, true, 50.0);
    Calls calls;
    watched.setProgress(&Calls::record, &calls);
    // The copy is taken after setProgress and is the only watched object that runs, so calls
    // recorded here prove that callback and context were both copied.
    QoSVDAnalysis copy(watched);
    copy.computeAnalysis();
    // 220 * 84 = 18480 candidates: one call at the interval, one at the end.
    EXPECT_EQ(calls.done.size(), 2u);
    EXPECT_EQ(copy.combinationCount, plain.combinationCount);
    EXPECT_EQ(copy.analysisCount, plain.analysisCount);
    ASSERT_EQ(copy.results.getSize(), plain.results.getSize());
    // Exact equality is intended: watching a run must not alter its arithmetic or the order of its
    // findings.
    for (int i = 0; i < plain.results.getSize(); ++i)
        EXPECT_EQ(copy.results[i].getConditionNumber(), plain.results[i].getConditionNumber());
}

}  // namespace
