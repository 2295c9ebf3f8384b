// DenseGaussianSolver and DenseCholeskySolver (factorize + one solve) against
// the same work done by calling the system LAPACK directly. Both sides copy
// the matrix before factorizing, as repeated factorizations must, and solve
// into a vector kept between the calls. The *Result_Library cases solve with
// the form that returns a fresh result vector (one block per call).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "QoMathNumerics.h"
#include "controlutility/fortran_abi.h"

using namespace QoMathLA;

namespace {

// Builds a reproducible linear system for each size and times factorization plus one solve on it,
// through the solver classes or through LAPACK. The problem depends only on n and the spd flag, so
// the cases of one solver work on the same numbers at each size. Setup, including the solver's
// construction, stays outside the timed loop. Inside it, each solve uses the factors made in the
// same pass.
struct Problem {
    int n;
    std::vector<double> a;  // column-major
    std::vector<double> b;
};

Problem makeProblem(int n, bool spd)
{
    // Seeding with n gives each size its own numbers, the same ones in each benchmark that asks
    // for that size.
    std::mt19937 rng(n);
    std::uniform_real_distribution<double> u(-1, 1);
    Problem p{n, std::vector<double>(static_cast<size_t>(n) * n), std::vector<double>(n)};
    std::vector<double> m(p.a.size());
    for (double& x : m) x = u(rng);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            double v = m[static_cast<size_t>(j) * n + i];
            if (spd) {
                v = 0.0;
                // Entry (i, j) is the dot product of columns i and j of m, so the matrix is
                // symmetric with no negative eigenvalue. This takes n^3 steps, 125 million for n =
                // 500, all before timing starts.
                for (int k = 0; k < n; ++k) v += m[static_cast<size_t>(i) * n + k] * m[static_cast<size_t>(j) * n + k];
            }
            // Adding n to the diagonal lifts the eigenvalues of the spd matrix to at least n, up
            // to rounding, which makes it positive definite. In the general case with n = 10, a
            // diagonal entry is at least 9, while the nine others in its row add up to at most 9
            // in magnitude.
            p.a[static_cast<size_t>(j) * n + i] = v + (i == j ? n : 0.0);
        }
    for (double& x : p.b) x = u(rng);
    return p;
}

void GaussianSolver_Library(benchmark::State& state)
{
    const Problem p = makeProblem(static_cast<int>(state.range(0)), false);
    Matrix<double> A(p.n, p.n, p.a.data());
    Vector<double> b(p.n, p.b.data());
    Vector<double> x(p.n);
    DenseGaussianSolver solver(A);
    for (auto _ : state) {
        solver.factorize();
        solver.solve(b, x);
        benchmark::DoNotOptimize(x.getData());
    }
}

void GaussianSolverResult_Library(benchmark::State& state)
{
    const Problem p = makeProblem(static_cast<int>(state.range(0)), false);
    Matrix<double> A(p.n, p.n, p.a.data());
    Vector<double> b(p.n, p.b.data());
    DenseGaussianSolver solver(A);
    for (auto _ : state) {
        solver.factorize();
        // Declared inside the loop, so the destruction of the result is timed along with its
        // creation.
        VectorSoft<double> x = solver.solve(b);
        benchmark::DoNotOptimize(x.getData());
    }
}

void GaussianSolver_Lapack(benchmark::State& state)
{
    const Problem p = makeProblem(static_cast<int>(state.range(0)), false);
    const int n = p.n, one = 1;
    std::vector<double> lu(p.a.size()), x(n);
    std::vector<int> piv(n);
    for (auto _ : state) {
        // dgetrf_ overwrites the matrix with its L and U factors and dgetrs_ overwrites the
        // right-hand side with the solution, so both must be restored from p in each pass.
        std::memcpy(lu.data(), p.a.data(), lu.size() * sizeof(double));
        std::memcpy(x.data(), p.b.data(), x.size() * sizeof(double));
        int info = 0;
        dgetrf_(&n, &n, lu.data(), &n, piv.data(), &info);
        // Needs the factors and the pivots of the dgetrf_ call just before. The final 1 is the
        // hidden length of the string "N"; dgetrf_ takes no character argument and so has none.
        dgetrs_("N", &n, &one, lu.data(), &n, piv.data(), x.data(), &n, &info, 1);
        benchmark::DoNotOptimize(x.data());
    }
}

void CholeskySolver_Library(benchmark::State& state)
{
    const Problem p = makeProblem(static_cast<int>(state.range(0)), true);
    Matrix<double> A(p.n, p.n, p.a.data());
    Vector<double> b(p.n, p.b.data());
    Vector<double> x(p.n);
    DenseCholeskySolver solver(A);
    int block = 0;
    for (auto _ : state) {
        solver.factorize(block);
        solver.solve(b, x);
        benchmark::DoNotOptimize(x.getData());
    }
}

void CholeskySolverResult_Library(benchmark::State& state)
{
    const Problem p = makeProblem(static_cast<int>(state.range(0)), true);
    Matrix<double> A(p.n, p.n, p.a.data());
    Vector<double> b(p.n, p.b.data());
    DenseCholeskySolver solver(A);
    int block = 0;
    for (auto _ : state) {
        solver.factorize(block);
        VectorSoft<double> x = solver.solve(b);
        benchmark::DoNotOptimize(x.getData());
    }
}

void CholeskySolver_Lapack(benchmark::State& state)
{
    const Problem p = makeProblem(static_cast<int>(state.range(0)), true);
    const int n = p.n, one = 1;
    std::vector<double> f(p.a.size()), x(n);
    for (auto _ : state) {
        std::memcpy(f.data(), p.a.data(), f.size() * sizeof(double));
        std::memcpy(x.data(), p.b.data(), x.size() * sizeof(double));
        int info = 0;
        // With "U" only the upper triangle is read and replaced by the factor. dpotrs_ must get
        // the same letter, or it would take the untouched lower triangle for the factor.
        dpotrf_("U", &n, f.data(), &n, &info, 1);
        dpotrs_("U", &n, &one, f.data(), &n, x.data(), &n, &info, 1);
        benchmark::DoNotOptimize(x.data());
    }
}

}  // namespace

// Arg sets n; the library and LAPACK cases share their sizes so that times can be compared for
// equal n.
BENCHMARK(GaussianSolver_Library)->Arg(10)->Arg(100)->Arg(500);
BENCHMARK(GaussianSolver_Lapack)->Arg(10)->Arg(100)->Arg(500);
BENCHMARK(CholeskySolver_Library)->Arg(10)->Arg(100)->Arg(500);
BENCHMARK(CholeskySolver_Lapack)->Arg(10)->Arg(100)->Arg(500);
BENCHMARK(GaussianSolverResult_Library)->Arg(10)->Arg(100)->Arg(500);
BENCHMARK(CholeskySolverResult_Library)->Arg(10)->Arg(100)->Arg(500);

BENCHMARK_MAIN();
