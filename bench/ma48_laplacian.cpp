// One solve from scratch of the 5-point Laplacian of a k x k grid (both
// triangles stored, unknowns numbered row by row), k = 100 and 300: the
// Gaussian solver's construction + initialize + factorize + solve, and on
// the same matrix in the same run UMFPACK (symbolic + numeric + solve,
// iterative refinement off) and KLU (analyze + factor + solve), all with the
// pivot threshold 0.1 that the Gaussian solver sets. This is what
// `qomath linsolve --method gauss` does with such a matrix.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include <klu.h>
#include <umfpack.h>

#include "solvers/GaussianSolver.h"

namespace {

constexpr double kThreshold = 0.1;

struct Grid {
    int n = 0;
    std::vector<int> row, col;  // 0-based triplets, row order
    std::vector<double> val;
    std::vector<int> Ap, Ai;    // compressed columns
    std::vector<double> Ax, b;
};

const Grid& grid(int k)
{
    static std::map<int, std::unique_ptr<Grid>> cache;
    auto& slot = cache[k];
    if (slot) return *slot;
    slot = std::make_unique<Grid>();
    Grid& g = *slot;
    g.n = k * k;
    auto add = [&](int i, int j, double v) {
        g.row.push_back(i);
        g.col.push_back(j);
        g.val.push_back(v);
    };
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) {
            const int i = r * k + c;
            if (r > 0) add(i, i - k, -1.0);
            if (c > 0) add(i, i - 1, -1.0);
            add(i, i, 4.0);
            if (c + 1 < k) add(i, i + 1, -1.0);
            if (r + 1 < k) add(i, i + k, -1.0);
        }
    // Symmetric: the rows are the columns.
    g.Ap.push_back(0);
    for (int i = 0, e = 0; i < g.n; ++i) {
        for (; e < static_cast<int>(g.row.size()) && g.row[e] == i; ++e) {
            g.Ai.push_back(g.col[e]);
            g.Ax.push_back(g.val[e]);
        }
        g.Ap.push_back(static_cast<int>(g.Ai.size()));
    }
    g.b.resize(g.n);
    for (int i = 0; i < g.n; ++i) g.b[i] = 1.0 + (i % 7) * 0.25;
    return g;
}

void BM_Gaussian(benchmark::State& state)
{
    const Grid& g = grid(static_cast<int>(state.range(0)));
    const QoMathLA::SparseMatrix<double> A = QoMathLA::SparseMatrix<double>::fromTriplets(
        g.n, g.n, static_cast<int>(g.val.size()), g.row.data(), g.col.data(), g.val.data());
    const QoMathLA::Vector<double> b(g.n, g.b.data());
    int storage = 0, method = 0;
    for (auto _ : state) {
        QoMathLA::GaussianSolver solver(A);
        solver.initialize();
        solver.factorize();
        QoMathLA::Vector<double> x(solver.solve(b));
        benchmark::DoNotOptimize(x.getData());
        storage = solver.storageRequired;
        method = solver.keep[1];
    }
    state.counters["storage"] = storage;
    state.counters["method"] = method;
}

void BM_Umfpack(benchmark::State& state)
{
    const Grid& g = grid(static_cast<int>(state.range(0)));
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    umfpack_di_defaults(control);
    control[UMFPACK_IRSTEP] = 0;
    control[UMFPACK_PIVOT_TOLERANCE] = kThreshold;
    control[UMFPACK_SYM_PIVOT_TOLERANCE] = kThreshold;
    std::vector<double> x(g.n);
    for (auto _ : state) {
        void* symbolic = nullptr;
        void* numeric = nullptr;
        umfpack_di_symbolic(g.n, g.n, g.Ap.data(), g.Ai.data(), g.Ax.data(), &symbolic, control,
                            info);
        umfpack_di_numeric(g.Ap.data(), g.Ai.data(), g.Ax.data(), symbolic, &numeric, control,
                           info);
        umfpack_di_solve(UMFPACK_A, g.Ap.data(), g.Ai.data(), g.Ax.data(), x.data(), g.b.data(),
                         numeric, control, info);
        umfpack_di_free_numeric(&numeric);
        umfpack_di_free_symbolic(&symbolic);
        benchmark::DoNotOptimize(x.data());
    }
}

void BM_Klu(benchmark::State& state)
{
    const Grid& g = grid(static_cast<int>(state.range(0)));
    std::vector<int> Ap(g.Ap), Ai(g.Ai);
    std::vector<double> Ax(g.Ax), x(g.n);
    for (auto _ : state) {
        klu_common common;
        klu_defaults(&common);
        common.tol = kThreshold;
        klu_symbolic* symbolic = klu_analyze(g.n, Ap.data(), Ai.data(), &common);
        klu_numeric* numeric = klu_factor(Ap.data(), Ai.data(), Ax.data(), symbolic, &common);
        x = g.b;
        klu_solve(symbolic, numeric, g.n, 1, x.data(), &common);
        klu_free_numeric(&numeric, &common);
        klu_free_symbolic(&symbolic, &common);
        benchmark::DoNotOptimize(x.data());
    }
}

BENCHMARK(BM_Gaussian)->Name("Laplacian/gauss")->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Umfpack)->Name("Laplacian/umfpack")->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Klu)->Name("Laplacian/klu")->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
