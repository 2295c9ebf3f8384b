// doqp calls, branch-and-bound solves and gain analyses on 8 threads at
// once: each result equals, bit for bit, the result of the same call run
// alone, and the log files (numbered by the only shared counters) are all
// distinct.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mip/mip_test_support.h"
#include "qp/qp_problems.h"

using namespace QoMathLA;

namespace {

// Everything a call returns, as raw bytes of doubles.
using Result = std::vector<double>;

void append(Result& r, const Vector<double>& v)
{
    for (int i = 0; i < v.getSize(); ++i) r.push_back(v[i]);
}

// Stricter than comparing values: 0.0 and -0.0 count as different, and a NaN equals only a NaN
// with the same bits.
bool sameBits(const Result& a, const Result& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The seed fixes the problem and the print level, so a repeated call gets identical input. Status
// goes first because the test reads it from entry 0.
Result qpJob(unsigned seed)
{
    const DenseQp p = randomQp(8 + seed % 5, seed % 3, 4 + seed % 4, 6, 0.5, seed);
    SparseQp s(p);
    Vector<double> x, lambda;
    int iterations = 0, status = 0;
    const int printLevel = seed % 2 ? -1 : 0;  // odd seeds write a log file
    QoQuadraticProgram::doqp(s.Q, s.c, s.C, s.d, x, lambda, p.meq, printLevel, iterations, status);
    Result r{static_cast<double>(status), static_cast<double>(iterations)};
    append(r, x);
    append(r, lambda);
    return r;
}

// min 1/2 x'Qx + c'x over integers 0 <= x <= 4 with one general row.
Result integerJob(unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = 3;
    Matrix<double> M(n, n), Q(n, n), A(1, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) M(i, j) = u(gen);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Q becomes M'M + 0.5 I, which is positive definite whatever M was drawn, so the
            // objective is strictly convex.
            double s = i == j ? 0.5 : 0.0;
            for (int k = 0; k < n; ++k) s += M(k, i) * M(k, j);
            Q(i, j) = s;
        }
    Vector<double> c(n), xub(n), xlb(n), b(1);
    Vector<int> kind(n);
    for (int i = 0; i < n; ++i) {
        c[i] = 4.0 * u(gen);
        xub[i] = 4.0;
        xlb[i] = 0.0;
        kind[i] = i < 2 ? 1 : 0;
        A(0, i) = 1.0;
    }
    b[0] = 5.5;
    IntegerProgram program(Q, c, xub, xlb, A, b, kind);
    int nodes = 0;
    Result r;
    append(r, program.solve(nodes));
    // Read after solve has filled it in. With the node count in the result, two searches that
    // reach the same point through different numbers of nodes still differ.
    r.push_back(nodes);
    return r;
}

Result analysisJob(unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    Matrix<double> g(6, 6);
    // The zeros lie on diagonals chosen by the seed: for seed 102 they are the entries with i + j
    // equal to 3 or 8. No random number is drawn for a zero entry.
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) g(i, j) = (i + j + seed) % 5 == 0 ? 0.0 : u(gen);
    Vector<double> w(6);
    w.fill(1.0);
    QoSVDAnalysis a(g, w, 2 + seed % 2, seed % 4, seed % 3 != 0, 5.0);
    a.computeAnalysis();
    // The two counts come first, so the result is not empty even when the analysis finds no
    // sub-matrix.
    Result r{static_cast<double>(a.combinationCount), static_cast<double>(a.analysisCount)};
    const Vector<SVDSubMatrix> found = a.getResults();
    for (int k = 0; k < found.getSize(); ++k) {
        r.push_back(found[k].conditionNumber);
        r.push_back(found[k].rga);
        for (int i = 0; i < found[k].rowIndices.getSize(); ++i) r.push_back(found[k].rowIndices[i]);
        for (int i = 0; i < found[k].colIndices.getSize(); ++i) r.push_back(found[k].colIndices[i]);
    }
    return r;
}

// The job number picks both the kind and the seed. Job 3 is a doqp call with seed 103, which is
// odd and so writes a log.
Result runJob(int job)
{
    const unsigned seed = 100u + static_cast<unsigned>(job);
    switch (job % 3) {
    case 0: return qpJob(seed);
    case 1: return integerJob(seed);
    default: return analysisJob(seed);
    }
}

class MixedSolvesThreads : public mipt::ScratchDirTest {};

TEST_F(MixedSolvesThreads, EachResultEqualsTheCallRunAlone)
{
    const int threads = 8, jobs = 48;
    std::vector<Result> alone(jobs);
    for (int j = 0; j < jobs; ++j) alone[j] = runJob(j);

    std::vector<Result> together(jobs);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t, &together] {
            // Each slot of together has one writer. Since 8 and 3 share no factor, each thread
            // meets all three kinds: thread 0 runs jobs 0, 8 and 16, of kinds 0, 2 and 1.
            for (int j = t; j < jobs; j += threads) together[j] = runJob(j);
        });
    for (std::thread& t : pool) t.join();

    for (int j = 0; j < jobs; ++j) {
        ASSERT_FALSE(alone[j].empty()) << "job " << j;
        // Entry 0 means something different for each kind: the status of a doqp call, the first
        // element of the solution of an integer program.
        if (j % 3 == 0) {
            EXPECT_EQ(alone[j][0], 0.0) << "QP job " << j << " converges";
        } else if (j % 3 == 1) {
            EXPECT_LT(alone[j][0], 1e20) << "integer job " << j << " finds a point";
        }
        EXPECT_TRUE(sameBits(alone[j], together[j])) << "job " << j << " (kind " << j % 3 << ")";
    }

    // One log per logging call, none overwritten: 8 doqp logs (odd seeds
    // among the doqp jobs) and 16 node logs per round.
    int qpLogs = 0, nodeLogs = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // rfind with start 0 can match only at the beginning of the name, so this is a prefix
        // test.
        qpLogs += name.rfind("doqp", 0) == 0;
        nodeLogs += name.rfind("ip", 0) == 0;
    }
    // The factor 2 stands for the serial pass and the threaded pass, which both log into dir. Of
    // the 16 doqp jobs in a pass, the 8 with odd job numbers have odd seeds.
    EXPECT_EQ(qpLogs, 2 * 8);
    EXPECT_EQ(nodeLogs, 2 * jobs / 3);
}

}  // namespace
