// The gain-matrix analysis on dense random gains: candidates per second
// (items_per_second) for 60 x 60 with k = 2 and 30 x 30 with k = 3, and the
// kernel DGESVD against the system LAPACK on single tiny matrices.
// bench/svd_analysis_numpy.py runs this next to batched NumPy and prints
// the ratios.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "QoMathNumerics.h"
#include "controlutility/fortran_abi.h"
#include "kernels/blas_lapack.h"

namespace {

using QoMathLA::Matrix;
using QoMathLA::QoSVDAnalysis;
using QoMathLA::Vector;

Matrix<double> randomGains(int m, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    Matrix<double> g(m, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) g(i, j) = u(rng);
    return g;
}

// Arguments: order, k, scaling mode; threshold 100.
void BM_DenseAnalysis(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    QoSVDAnalysis a(randomGains(order, order, 42), Vector<double>(), k,
                    static_cast<int>(state.range(2)), true, 100.0);
    long long candidates = 0;
    for (auto _ : state) {
        a.computeAnalysis();
        candidates += a.combinationCount;
    }
    state.SetItemsProcessed(candidates);
    state.counters["findings"] = a.results.getSize();
}
BENCHMARK(BM_DenseAnalysis)->Args({60, 2, 0})->Args({30, 3, 0})->Unit(benchmark::kMillisecond);

void BM_SparseAnalysis(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    QoSVDAnalysis a(randomGains(order, order, 42), Vector<double>(), k, 0, false, 100.0);
    long long candidates = 0;
    for (auto _ : state) {
        a.computeAnalysis();
        candidates += a.combinationCount;
    }
    state.SetItemsProcessed(candidates);
}
BENCHMARK(BM_SparseAnalysis)->Args({60, 2})->Args({30, 3})->Unit(benchmark::kMillisecond);

// One k x k decomposition as the analysis asks for it (JOBU 'O', JOBVT 'N').
template <bool System>
void BM_TinySVD(benchmark::State& state)
{
    int k = static_cast<int>(state.range(0));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> a(k * k), w(k * k), s(k), work(64);
    for (double& x : a) x = u(rng);
    int lwork = 64, one = 1, info = 0;
    double none = 0;
    for (auto _ : state) {
        w = a;
        if (System)
            dgesvd_("O", "N", &k, &k, w.data(), &k, s.data(), &none, &one, &none, &one, work.data(),
                    &lwork, &info, 1, 1);
        else
            DGESVD("O", 1, "N", 1, &k, &k, w.data(), &k, s.data(), &none, &one, &none, &one,
                   work.data(), &lwork, &info);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_TinySVD, false)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK_TEMPLATE(BM_TinySVD, true)->Arg(2)->Arg(3)->Arg(4);

} // namespace

BENCHMARK_MAIN();
