// Factorize + two solves of random sparse unsymmetric matrices with
// GaussianSolver and, on the same matrices in the same run, with UMFPACK
// (numeric + 2 solves, symbolic reused) and KLU (factor + 2 solves, analysis
// reused). Each row holds a diagonal of 4 + U(0, 1) and `perRow` entries
// U(-1, 1) in random columns (seed fixed), so the matrices are nonsingular
// but not diagonally dominant and their fill is that of a random graph. All
// three use the pivot threshold 0.1; UMFPACK's iterative refinement is off.
// Arguments: order, off-diagonal entries per row.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include <klu.h>
#include <umfpack.h>

#include "containers/SparseMatrix.h"
#include "containers/Vector.h"
#include "solvers/GaussianSolver.h"

namespace {

// Read by the UMFPACK and KLU cases only. BM_GaussianSolver passes no threshold, so changing this
// value leaves that case as it was.
constexpr double kThreshold = 0.1;

// One matrix in two layouts plus its right-hand side. Both layouts are filled in the same pass
// over the columns, so entry k of v and entry k of Ax are the same number.
struct RandomCase {
    int n = 0;
    std::vector<int> ri, ci;     // triplets, duplicates summed
    std::vector<double> v;
    std::vector<int> Ap, Ai;     // the same in compressed columns
    std::vector<double> Ax, b;
};

// Builds each matrix once per (n, perRow) and hands out a reference into the cache, which stays
// valid because std::map never moves its nodes. n must be positive: n == 0 marks an entry not yet
// built.
const RandomCase& randomCase(int n, int perRow)
{
    static std::map<std::pair<int, int>, RandomCase> cache;
    RandomCase& c = cache[{n, perRow}];
    if (c.n) return c;
    c.n = n;
    // The seed depends on both arguments, so a case gets the same matrix whichever benchmarks run
    // before it.
    std::mt19937 rng(20261222u + static_cast<unsigned>(n * 31 + perRow));
    std::uniform_real_distribution<double> unit(0.0, 1.0), sym(-1.0, 1.0);
    std::uniform_int_distribution<int> column(0, n - 1);
    std::vector<std::map<int, double>> cols(n);
    for (int i = 0; i < n; ++i) {
        cols[i][i] += 4.0 + unit(rng);
        // The random column may repeat or hit the diagonal, in which case += merges the values. A
        // row thus adds at most perRow + 1 entries: n = 1000 with perRow = 5 gives at most 6000.
        for (int k = 0; k < perRow; ++k) cols[column(rng)][i] += sym(rng);
    }
    c.Ap.push_back(0);
    for (int j = 0; j < n; ++j) {
        // The map yields rows in ascending order without repeats, which is the column form UMFPACK
        // requires.
        for (const auto& [i, x] : cols[j]) {
            c.Ai.push_back(i);
            c.Ax.push_back(x);
            c.ri.push_back(i);
            c.ci.push_back(j);
            c.v.push_back(x);
        }
        c.Ap.push_back(static_cast<int>(c.Ai.size()));
    }
    c.b.resize(n);
    for (int i = 0; i < n; ++i) c.b[i] = 1.0 + (i % 7) * 0.25;
    return c;
}

void BM_GaussianSolver(benchmark::State& state)
{
    const RandomCase& c = randomCase(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto A = QoMathLA::SparseMatrix<double>::fromTriplets(c.n, c.n, static_cast<int>(c.v.size()),
                                                                c.ri.data(), c.ci.data(), c.v.data());
    QoMathLA::GaussianSolver solver(A);
    solver.initialize();
    const QoMathLA::Vector<double> b(c.n, c.b.data());
    for (auto _ : state) {
        // Only the numeric work is timed, since initialize() ran before the loop. The second solve
        // takes the first result as its right-hand side, so neither can be skipped.
        solver.factorize();
        QoMathLA::Vector<double> x = solver.solve(b);
        QoMathLA::Vector<double> y = solver.solve(x);
        benchmark::DoNotOptimize(y.getData());
    }
    state.counters["ne"] = static_cast<double>(c.v.size());
}

void BM_Umfpack(benchmark::State& state)
{
    const RandomCase& c = randomCase(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    // Must come before the settings below, as it overwrites the whole control array.
    umfpack_di_defaults(control);
    control[UMFPACK_IRSTEP] = 0;
    control[UMFPACK_PIVOT_TOLERANCE] = kThreshold;
    // UMFPACK has a separate tolerance for diagonal pivots under its symmetric strategy, so both
    // are set to make the threshold hold whichever strategy it picks.
    control[UMFPACK_SYM_PIVOT_TOLERANCE] = kThreshold;
    void* symbolic = nullptr;
    umfpack_di_symbolic(c.n, c.n, c.Ap.data(), c.Ai.data(), c.Ax.data(), &symbolic, control, info);
    std::vector<double> x(c.n), y(c.n);
    for (auto _ : state) {
        void* numeric = nullptr;
        umfpack_di_numeric(c.Ap.data(), c.Ai.data(), c.Ax.data(), symbolic, &numeric, control, info);
        umfpack_di_solve(UMFPACK_A, c.Ap.data(), c.Ai.data(), c.Ax.data(), x.data(), c.b.data(), numeric,
                         control, info);
        umfpack_di_solve(UMFPACK_A, c.Ap.data(), c.Ai.data(), c.Ax.data(), y.data(), x.data(), numeric,
                         control, info);
        umfpack_di_free_numeric(&numeric);
        benchmark::DoNotOptimize(y.data());
    }
    // Written by the numeric factorization, so this is the count of the last iteration.
    state.counters["flops"] = info[UMFPACK_FLOPS];
    umfpack_di_free_symbolic(&symbolic);
}

void BM_Klu(benchmark::State& state)
{
    const RandomCase& c = randomCase(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    klu_common common;
    klu_defaults(&common);
    common.tol = kThreshold;
    std::vector<int> Ap(c.Ap), Ai(c.Ai);
    std::vector<double> Ax(c.Ax), x(c.n);
    klu_symbolic* symbolic = klu_analyze(c.n, Ap.data(), Ai.data(), &common);
    for (auto _ : state) {
        klu_numeric* numeric = klu_factor(Ap.data(), Ai.data(), Ax.data(), symbolic, &common);
        // klu_solve overwrites its right-hand side. Without this reset each iteration would go on
        // from the previous solution; the second solve below uses the overwriting on purpose.
        x = c.b;
        klu_solve(symbolic, numeric, c.n, 1, x.data(), &common);
        klu_solve(symbolic, numeric, c.n, 1, x.data(), &common);
        klu_free_numeric(&numeric, &common);
        benchmark::DoNotOptimize(x.data());
    }
    klu_free_symbolic(&symbolic, &common);
}

void sizes(benchmark::internal::Benchmark* b)
{
    // Each pair is {order, perRow}, read back as range(0) and range(1).
    b->Args({1000, 2})->Args({1000, 5})->Args({5000, 2})->Args({2000, 4})->Args({20000, 1})
        ->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_GaussianSolver)->Apply(sizes);
BENCHMARK(BM_Umfpack)->Apply(sizes);
BENCHMARK(BM_Klu)->Apply(sizes);

BENCHMARK_MAIN();
