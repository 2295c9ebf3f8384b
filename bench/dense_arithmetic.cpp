// Dense arithmetic and small SVDs against the kernels called directly on
// preallocated buffers (the floor any container layer can reach): the
// difference is the cost of fresh result blocks, checks and handles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "QoMathNumerics.h"
#include "kernels/blas_lapack.h"

using namespace QoMathLA;

namespace {

// Times container operations in the Ours cases and the matching DGESVD, DGEMV, DGEMM and DAXPY
// calls in the others. Operands are built before the timed loop, and the generator restarts from
// the same seed on each call, so both sides of a pair work on equal numbers. DoNotOptimize keeps
// the compiler from dropping results that nothing else reads. The registrations at the end give
// the cases of a group the same sizes, which makes their times comparable line by line.
Matrix<double> randomMatrix(int m, int n)
{
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix<double> A(m, n);
    // Values are drawn column by column, so entry (i, j) gets draw j * m + i: the numbers depend
    // on the row count as well as on the seed.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) A(i, j) = u(gen);
    return Matrix<double>(A, false);
}

// Singular values of an n x n matrix, as the gain analysis asks for them.
void BM_SVDValues_Ours(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Matrix<double> A = randomMatrix(n, n);
    Vector<double> s;
    Matrix<double> V;
    for (auto _ : state) {
        Matrix<double> U = A.computeSVD(s, V, 30, false);
        benchmark::DoNotOptimize(s.storage.data);
    }
}

// The kernel on a reused copy buffer and a workspace of the queried size;
// jobu 'O' as in the container, or 'N' (values only).
void svdPeer(benchmark::State& state, const char* jobu)
{
    const int n = static_cast<int>(state.range(0));
    const Matrix<double> A = randomMatrix(n, n);
    std::vector<double> a(n * n), s(n), work(1);
    double dummy = 0.0;
    const int one = 1;
    int lwork = -1, info = 0;
    // With lwork = -1, LAPACK only writes the best workspace size to work[0] and decomposes
    // nothing. U and V^T are not referenced for these job letters, so a dummy with leading
    // dimension 1 is enough. The 1 after each letter is the hidden Fortran string length.
    DGESVD(jobu, 1, "N", 1, &n, &n, a.data(), &n, s.data(), &dummy, &one, &dummy, &one,
           work.data(), &lwork, &info);
    lwork = static_cast<int>(work[0]);
    work.resize(lwork);
    for (auto _ : state) {
        // DGESVD destroys its input with 'N' as well as with 'O', so each pass needs a new copy;
        // without it, later passes would decompose what the previous one left behind.
        std::memcpy(a.data(), A.storage.data, sizeof(double) * n * n);
        DGESVD(jobu, 1, "N", 1, &n, &n, a.data(), &n, s.data(), &dummy, &one, &dummy, &one,
               work.data(), &lwork, &info);
        benchmark::DoNotOptimize(s.data());
    }
}
void BM_SVDValues_KernelJobuO(benchmark::State& state) { svdPeer(state, "O"); }
void BM_SVDValues_KernelJobuN(benchmark::State& state) { svdPeer(state, "N"); }

void BM_MatVec_Ours(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Matrix<double> A = randomMatrix(n, n);
    const Matrix<double> X = randomMatrix(1, n);
    const Vector<double> x = X.row(0);
    Vector<double> y;
    for (auto _ : state) {
        y = A * x;
        benchmark::DoNotOptimize(y.storage.data);
    }
}

void BM_MatVec_Kernel(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Matrix<double> A = randomMatrix(n, n);
    // A matrix with a single row has its n entries next to each other in column-major storage, so
    // X can be passed as a vector with increment 1. It holds the same numbers as x in the Ours
    // case.
    const Matrix<double> X = randomMatrix(1, n);
    std::vector<double> y(n);
    const double one = 1.0, zero = 0.0;
    const int inc = 1;
    for (auto _ : state) {
        // With beta = 0 the old contents of y do not enter the result, so the buffer can be reused
        // without clearing it.
        DGEMV("N", 1, &n, &n, &one, A.storage.data, &n, X.storage.data, &inc, &zero, y.data(),
              &inc);
        benchmark::DoNotOptimize(y.data());
    }
}

void BM_MatMat_Ours(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Matrix<double> A = randomMatrix(n, n), B = randomMatrix(n, n);
    Matrix<double> P;
    for (auto _ : state) {
        P = A * B.getTranspose();
        benchmark::DoNotOptimize(P.storage.data);
    }
}

void BM_MatMat_Kernel(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // B equals A value by value, since each call reseeds the generator, but it is built by a call
    // of its own.
    const Matrix<double> A = randomMatrix(n, n), B = randomMatrix(n, n);
    std::vector<double> p(n * n);
    const double one = 1.0, zero = 0.0;
    for (auto _ : state) {
        // The letter T makes the kernel read B as transposed, which gives the same product as A *
        // B.getTranspose() in the Ours case.
        DGEMM("N", 1, "T", 1, &n, &n, &n, &one, A.storage.data, &n, B.storage.data, &n, &zero,
              p.data(), &n);
        benchmark::DoNotOptimize(p.data());
    }
}

void BM_VectorSum_Ours(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Matrix<double> X = randomMatrix(2, n);
    const Vector<double> a(X.row(0), true), b(X.row(1), true);
    Vector<double> r;
    for (auto _ : state) {
        r = a + b;
        benchmark::DoNotOptimize(r.storage.data);
    }
}

void BM_VectorSum_Kernel(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Matrix<double> X = randomMatrix(2, n);
    // The loop reads n adjacent doubles from each vector, while the entries of one row of a 2 x n
    // column-major matrix lie two apart; a and b therefore have to be compact here.
    const Vector<double> a(X.row(0), true), b(X.row(1), true);
    std::vector<double> r(n);
    const double one = 1.0;
    const int inc = 1;
    for (auto _ : state) {
        // DAXPY adds b to r in place, so r must first be reset to a. Without the copy, r would
        // hold a + 3b after three passes.
        std::memcpy(r.data(), a.storage.data, sizeof(double) * n);
        DAXPY(&n, &one, b.storage.data, &inc, r.data(), &inc);
        benchmark::DoNotOptimize(r.data());
    }
}

} // namespace

// Each Arg arrives as state.range(0), the order n; change the lists of one group together, or a
// size loses its counterpart.
BENCHMARK(BM_SVDValues_Ours)->Arg(2)->Arg(3)->Arg(4)->Arg(8)->Arg(50);
BENCHMARK(BM_SVDValues_KernelJobuO)->Arg(2)->Arg(3)->Arg(4)->Arg(8)->Arg(50);
BENCHMARK(BM_SVDValues_KernelJobuN)->Arg(2)->Arg(3)->Arg(4)->Arg(8)->Arg(50);
BENCHMARK(BM_MatVec_Ours)->Arg(10)->Arg(300);
BENCHMARK(BM_MatVec_Kernel)->Arg(10)->Arg(300);
BENCHMARK(BM_MatMat_Ours)->Arg(8)->Arg(200);
BENCHMARK(BM_MatMat_Kernel)->Arg(8)->Arg(200);
BENCHMARK(BM_VectorSum_Ours)->Arg(10)->Arg(10000);
BENCHMARK(BM_VectorSum_Kernel)->Arg(10)->Arg(10000);
BENCHMARK_MAIN();
