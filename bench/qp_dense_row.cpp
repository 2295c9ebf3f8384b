// doqp on min sum 1/2 x^2 - x subject to sum x <= 100, x >= 0: one
// constraint row over all n variables. The Newton factorization must put that
// row last, so time and memory grow with the stored entries (n = 1e4 .. 1e5).
// The counters give the iterations, the status and the peak resident size of
// the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <vector>

#include "qp/QoQuadraticProgram.h"

using namespace QoMathLA;

namespace {

void BM_doqp_dense_row(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<int> ri, ci;
    std::vector<double> v;
    for (int j = 0; j < n; ++j) {
        ri.push_back(0);
        ci.push_back(j);
        v.push_back(1.0);
    }
    for (int j = 0; j < n; ++j) {
        ri.push_back(1 + j);
        ci.push_back(j);
        v.push_back(-1.0);
    }
    SparseMatrix<double> C = SparseMatrix<double>::fromTriplets(n + 1, n, static_cast<int>(v.size()),
                                                                ri.data(), ci.data(), v.data());
    std::vector<int> qi(n);
    std::vector<double> qv(n, 1.0);
    for (int j = 0; j < n; ++j) qi[j] = j;
    SparseMatrix<double> Q = SparseMatrix<double>::fromTriplets(n, n, n, qi.data(), qi.data(), qv.data());
    Vector<double> c(n), d(n + 1), x, lambda;
    c.fill(-1.0);
    d.fill(0.0);
    d[0] = 100.0;
    int iterations = 0, status = 0;
    for (auto _ : state)
        QoQuadraticProgram::doqp(Q, c, C, d, x, lambda, 0, 0, iterations, status);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["iterations"] = iterations;
    state.counters["status"] = status;
    state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

} // namespace

BENCHMARK(BM_doqp_dense_row)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
