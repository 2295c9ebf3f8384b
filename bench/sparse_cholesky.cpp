// Sparse Cholesky: analysis + factorization + one solve against CHOLMOD
// (cholmod_analyze with AMD, cholmod_factorize, cholmod_solve) on the same
// grid Laplacians; and factorization + solve alone after one analysis.
// Run with OMP_THREAD_LIMIT=1 for a serial comparison: our library is
// serial, while CHOLMOD's assembly asks OpenMP for threads explicitly (so
// OMP_NUM_THREADS does not stop it).
#include <benchmark/benchmark.h>

#include <cholmod.h>

#include <map>
#include <vector>

#include "QoMathNumerics.h"

namespace {

struct Grid {
    int n = 0;
    std::vector<int> start, col;  // both triangles, rows in order
    std::vector<double> val, b;
};

Grid laplacian(int nx, int ny, int nz)
{
    Grid g;
    g.n = nx * ny * nz;
    g.start.assign(g.n + 1, 0);
    const int dims = nz > 1 ? 3 : 2;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int i = x + nx * (y + ny * z);
                auto add = [&](int j, double v) {
                    g.col.push_back(j);
                    g.val.push_back(v);
                };
                if (z > 0) add(i - nx * ny, -1.0);
                if (y > 0) add(i - nx, -1.0);
                if (x > 0) add(i - 1, -1.0);
                add(i, 2.0 * dims);
                if (x + 1 < nx) add(i + 1, -1.0);
                if (y + 1 < ny) add(i + nx, -1.0);
                if (z + 1 < nz) add(i + nx * ny, -1.0);
                g.start[i + 1] = static_cast<int>(g.col.size());
            }
    g.b.assign(g.n, 1.0);
    return g;
}

const Grid& grid(int which)
{
    static std::map<int, Grid> cache;
    auto it = cache.find(which);
    if (it != cache.end()) return it->second;
    switch (which) {
    case 0: return cache[0] = laplacian(100, 100, 1);   // 10^4
    case 1: return cache[1] = laplacian(317, 316, 1);   // 1.0 * 10^5
    default: return cache[2] = laplacian(31, 31, 31);   // 29 791
    }
}

QoMathLA::SparseMatrix<double> sparseOf(const Grid& g)
{
    return QoMathLA::SparseMatrix<double>::fromCompressedRows(g.n, g.n, g.start.data(),
                                                              g.col.data(), g.val.data());
}

// initialize + factorize + solve; the solver is constructed once.
void Library(benchmark::State& state)
{
    const Grid& g = grid(static_cast<int>(state.range(0)));
    QoMathLA::CholeskySolver solver(sparseOf(g));
    const QoMathLA::Vector<double> b(g.n, g.b.data());
    int info = 0;
    for (auto _ : state) {
        solver.initialize();
        solver.factorize(info);
        QoMathLA::VectorSoft<double> x = solver.solve(b);
        benchmark::DoNotOptimize(x.getData());
    }
    if (info != 0) state.SkipWithError("factorize failed");
    state.counters["factor"] = solver.factorCount;
}

// factorize + solve on an analysed solver: the path of repeated solves.
void LibraryRefactorize(benchmark::State& state)
{
    const Grid& g = grid(static_cast<int>(state.range(0)));
    QoMathLA::CholeskySolver solver(sparseOf(g));
    const QoMathLA::Vector<double> b(g.n, g.b.data());
    solver.initialize();
    int info = 0;
    for (auto _ : state) {
        solver.factorize(info);
        QoMathLA::VectorSoft<double> x = solver.solve(b);
        benchmark::DoNotOptimize(x.getData());
    }
    if (info != 0) state.SkipWithError("factorize failed");
}

void Cholmod(benchmark::State& state)
{
    const Grid& g = grid(static_cast<int>(state.range(0)));
    cholmod_common c;
    cholmod_start(&c);
    c.nmethods = 1;
    c.method[0].ordering = CHOLMOD_AMD;
    // The full symmetric pattern by rows is also the one by columns.
    cholmod_sparse A{};
    A.nrow = A.ncol = g.n;
    A.nzmax = g.col.size();
    A.p = const_cast<int*>(g.start.data());
    A.i = const_cast<int*>(g.col.data());
    A.x = const_cast<double*>(g.val.data());
    A.stype = 1;
    A.itype = CHOLMOD_INT;
    A.xtype = CHOLMOD_REAL;
    A.dtype = CHOLMOD_DOUBLE;
    A.sorted = 1;
    A.packed = 1;
    cholmod_dense B{};
    B.nrow = g.n;
    B.ncol = 1;
    B.nzmax = g.n;
    B.d = g.n;
    B.x = const_cast<double*>(g.b.data());
    B.xtype = CHOLMOD_REAL;
    B.dtype = CHOLMOD_DOUBLE;
    const bool refactorize = state.range(1) != 0;
    cholmod_factor* L = refactorize ? cholmod_analyze(&A, &c) : nullptr;
    for (auto _ : state) {
        if (!refactorize) L = cholmod_analyze(&A, &c);
        cholmod_factorize(&A, L, &c);
        cholmod_dense* X = cholmod_solve(CHOLMOD_A, L, &B, &c);
        benchmark::DoNotOptimize(X->x);
        cholmod_free_dense(&X, &c);
        if (!refactorize) cholmod_free_factor(&L, &c);
    }
    if (refactorize) cholmod_free_factor(&L, &c);
    state.counters["nnzL"] = c.lnz;
    cholmod_finish(&c);
}

} // namespace

// 0: 2-D 100 x 100, 1: 2-D 317 x 316, 2: 3-D 31^3; CHOLMOD's second
// argument 1 times cholmod_factorize + cholmod_solve after one analysis.
BENCHMARK(Library)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Cholmod)->ArgsProduct({{0, 1, 2}, {0}})->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryRefactorize)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Cholmod)->ArgsProduct({{0, 1, 2}, {1}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
