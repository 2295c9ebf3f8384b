// Long runs on a controller must not grow: a doqp run that reaches the
// iteration limit, repeated, and 10^5 small solves keep the peak resident
// set (VmHWM) and the heap in use where they were after the first calls.
// The figures are printed for the record.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "QoMathNumerics.h"
#include "qp/qp_problems.h"

using namespace QoMathLA;

namespace {

// kB of a /proc/self/status field ("VmHWM", "VmRSS").
long statusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// Bytes the program holds on the heap. mallinfo2 counts the chunks parked
// in the allocator's fast bins and per-thread caches as in use; the fast
// bins are turned off here, the caches by the test's environment
// (GLIBC_TUNABLES=glibc.malloc.tcache_count=0, set by ctest). With them,
// the figure drifts by a few kB over the first dozens of runs as the caches
// fill, with no allocation held.
long heapInUse()
{
    static const bool noFastBins = mallopt(M_MXFAST, 0) == 1;
    (void)noFastBins;
    return static_cast<long>(mallinfo2().uordblks);
}

struct Usage {
    long peakKb, heapBytes;
};

Usage usage() { return {statusKb("VmHWM"), heapInUse()}; }

// A convex problem that the solver does not finish: a bound of 1e50 on
// the last variable keeps its slack near 1e50 against the others' unit
// scale, and every run goes to the 2000-iteration limit.
struct LimitProblem {
    DenseQp p = randomQp(40, 4, 20, 40, 0.4, 7);
    LimitProblem() { p.d[p.m - 1] = 1e50; }
};

int solveOnce(const DenseQp& p, int& status)
{
    SparseQp s(p);
    Vector<double> x, lambda;
    int iterations = 0;
    const int printLevel = 0;
    QoQuadraticProgram::doqp(s.Q, s.c, s.C, s.d, x, lambda, p.meq, printLevel, iterations, status);
    return iterations;
}

TEST(LongRunMemory, IterationLimitRunsDoNotGrow)
{
    const LimitProblem problem;
    int status = 0;
    // Warm-up: the allocator's pools and the kernels' buffers settle within
    // the first two runs.
    for (int r = 0; r < 2; ++r) {
        ASSERT_EQ(solveOnce(problem.p, status), 2000);
        ASSERT_EQ(status, 1);
    }
    const Usage before = usage();
    const int runs = 5;
    long iterations = 0;
    for (int r = 0; r < runs; ++r) iterations += solveOnce(problem.p, status);
    const Usage after = usage();
    std::printf("doqp at the iteration limit: %ld iterations; VmHWM %ld -> %ld kB; heap in use %ld -> %ld bytes\n",
                iterations, before.peakKb, after.peakKb, before.heapBytes, after.heapBytes);
    EXPECT_EQ(iterations, 2000L * runs);
    EXPECT_LE(after.peakKb - before.peakKb, 512) << "peak resident set grew";
    EXPECT_LE(after.heapBytes - before.heapBytes, 4096) << "heap in use grew";
}

TEST(LongRunMemory, HundredThousandSmallSolvesDoNotGrow)
{
    // The first problem of the QP tests: min 1/2 |x|^2, x1 + x2 = 2, x1 <= 0.5.
    DenseQp p(2, 2, 1);
    p.q(0, 0) = p.q(1, 1) = 1.0;
    p.a(0, 0) = p.a(0, 1) = p.a(1, 0) = 1.0;
    p.d[0] = 2.0;
    p.d[1] = 0.5;
    const SparseMatrix<double> A = sparseOf({4, 1, 0, 1, 4, 1, 0, 1, 4}, 3, 3);
    const Vector<double> b = vectorOf({1, 2, 3});

    auto round = [&](int calls) {
        int failures = 0;
        for (int k = 0; k < calls; ++k) {
            int status = 0;
            solveOnce(p, status);
            GaussianSolver g(A);
            g.initialize();
            g.factorize();
            const Vector<double> x(g.solve(b));
            failures += status != 0 || !(x[0] > 0.0);
        }
        return failures;
    };
    ASSERT_EQ(round(1000), 0);
    const Usage before = usage();
    const int calls = 100000;
    EXPECT_EQ(round(calls), 0);
    const Usage after = usage();
    std::printf("%d small doqp and sparse LU solves: VmHWM %ld -> %ld kB; heap in use %ld -> %ld bytes\n", calls,
                before.peakKb, after.peakKb, before.heapBytes, after.heapBytes);
    EXPECT_LE(after.peakKb - before.peakKb, 512) << "peak resident set grew";
    EXPECT_LE(after.heapBytes - before.heapBytes, 4096) << "heap in use grew";
}

}  // namespace
