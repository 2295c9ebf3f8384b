// The gain-matrix analysis over a grid of sizes: candidates per second
// (items_per_second) for k = 1, 2, 3 on dense gains (every entry U(-1, 1),
// dense analysis) and sparse gains (each entry kept with probability 0.3,
// otherwise an exact zero; sparse analysis), threshold 100.
// bench/report/analysis_runs.py screens the same matrices with batched NumPy
// in the same run. The gains come from a 64-bit linear congruential
// generator that the script reproduces bit for bit.
// Arguments: order, k, sparse (0 or 1).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "QoMathNumerics.h"

namespace {

using QoMathLA::Matrix;
using QoMathLA::QoSVDAnalysis;
using QoMathLA::Vector;

// Knuth's MMIX multiplier and increment; 53 high bits give [0, 1).
struct Lcg {
    std::uint64_t state;
    double next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    }
};

// Row by row, one or two draws per entry: the value, and for sparse gains
// first the draw that keeps it.
Matrix<double> gains(int order, bool sparse)
{
    Lcg rng{static_cast<std::uint64_t>(order) * 1000003ULL + (sparse ? 7 : 0)};
    Matrix<double> g(order, order);
    for (int i = 0; i < order; ++i)
        for (int j = 0; j < order; ++j) {
            const bool keep = !sparse || rng.next() < 0.3;
            const double v = 2.0 * rng.next() - 1.0;
            g(i, j) = keep ? v : 0.0;
        }
    return g;
}

void BM_GainAnalysis(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    const bool sparse = state.range(2) != 0;
    QoSVDAnalysis a(gains(order, sparse), Vector<double>(), k, 0, !sparse, 100.0);
    long long candidates = 0;
    for (auto _ : state) {
        a.computeAnalysis();
        candidates += a.combinationCount;
    }
    state.SetItemsProcessed(candidates);
    state.counters["findings"] = a.results.getSize();
    state.counters["candidates"] = a.combinationCount;
}

void grid(benchmark::internal::Benchmark* b)
{
    for (int sparse : {0, 1}) {
        for (int order : {20, 40, 80}) b->Args({order, 1, sparse})->Args({order, 2, sparse});
        for (int order : {20, 30}) b->Args({order, 3, sparse});
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_GainAnalysis)->Apply(grid);

BENCHMARK_MAIN();
