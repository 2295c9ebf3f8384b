// The dense kernels called from 8 threads at once, each thread on its own
// matrices: every product, factorization and SVD equals, bit for bit, the
// same call run alone. A BLAS that shares a work buffer between callers
// gives wrong numbers here without any data race the sanitizers can see,
// so this test is meant for the release build. The library starts no thread
// of its own for any of these calls. Sparse solves large enough for the
// multifrontal LU, which calls the system BLAS, are checked the same way.
#include <gtest/gtest.h>

#include "QoMathNumerics.h"

#include <cstring>
#include <dirent.h>
#include <random>
#include <thread>
#include <vector>

using namespace QoMathLA;

namespace {

using Result = std::vector<double>;

// Elements go in by index, so a vector with a stride and a compact one with the same values give
// the same result.
void append(Result& r, const Vector<double>& v)
{
    for (int i = 0; i < v.getSize(); ++i) r.push_back(v[i]);
}

// Goes column by column through m(i, j), so only the logical elements count, not how they are
// stored. The dimensions are not recorded.
void append(Result& r, const Matrix<double>& m)
{
    for (int j = 0; j < m.getColumns(); ++j)
        for (int i = 0; i < m.getRows(); ++i) r.push_back(m(i, j));
}

// Compares bytes, not values: two NaNs with the same bits match, while 0.0 and -0.0 differ. The
// empty check keeps a possibly null data() away from memcmp.
bool sameBits(const Result& a, const Result& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Draws column by column from the caller's generator, which moves on with each element. The order
// of the calls in a job is therefore part of its input.
Matrix<double> randomMatrix(int rows, int cols, std::mt19937& gen)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix<double> m(rows, cols);
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) m(i, j) = u(gen);
    return m;
}

Vector<double> randomVector(int n, std::mt19937& gen)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = u(gen);
    return v;
}

// A + A' + n I: symmetric positive definite.
Matrix<double> spdMatrix(int n, std::mt19937& gen)
{
    Matrix<double> a = randomMatrix(n, n, gen);
    Matrix<double> s(n, n);
    // Entries (i, j) and (j, i) add the same two numbers, so the matrix is symmetric to the last
    // bit.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) s(i, j) = a(i, j) + a(j, i) + (i == j ? n : 0.0);
    return s;
}

const int kSizes[] = {8, 20, 20, 37, 64, 101, 173, 300};
constexpr int kKinds = 6;
const char* const kKindNames[kKinds] = {"Matrix * Matrix", "Matrix * Vector", "dense Gaussian solve",
                                        "dense Cholesky solve", "SVD with vectors", "SVD values only"};

// Six consecutive jobs, one of each kind, share a size, and the sizes wrap after 48 jobs. Job 14
// has 14 / 6 = 2, so order 20, and 14 % 6 = 2, a dense Gaussian solve; job 50 is back at order 8.
int jobSize(int job) { return kSizes[(job / kKinds) % (sizeof kSizes / sizeof kSizes[0])]; }

// The result depends on the job number alone: the generator, the operands and the solver are all
// local. That is what lets a run on any thread be compared with the serial one.
Result runJob(int job)
{
    std::mt19937 gen(1000u + static_cast<unsigned>(job));
    const int n = jobSize(job);
    Result r;
    switch (job % kKinds) {
    // For n = 8 this is an 8 x 7 matrix times a 7 x 8 one.
    case 0: {
        // products of several shapes, rectangular ones too
        const Matrix<double> a = randomMatrix(n, n / 2 + 3, gen), b = randomMatrix(n / 2 + 3, n, gen);
        append(r, Matrix<double>(a * b));
        break;
    }
    case 1: {
        const Matrix<double> a = randomMatrix(n, n + 5, gen);
        append(r, Vector<double>(a * randomVector(n + 5, gen)));
        break;
    }
    case 2: {
        DenseGaussianSolver solver(randomMatrix(n, n, gen));
        solver.initialize();
        solver.factorize();
        append(r, Matrix<double>(solver.solve(randomMatrix(n, 3, gen))));
        // The factor is compared as well as the solution, so a difference in it shows up directly.
        append(r, solver.factor);
        break;
    }
    case 3: {
        DenseCholeskySolver solver(spdMatrix(n, gen));
        solver.initialize();
        int block = 0;
        solver.factorize(block);
        // The value block holds after factorize becomes the first entry of the result, ahead of
        // the solution.
        r.push_back(block);
        append(r, Matrix<double>(solver.solve(randomMatrix(n, 2, gen))));
        break;
    }
    case 4:
    case 5: {
        // There are more rows than columns at each size: 8 x 6 for n = 8, 300 x 201 for n = 300.
        const Matrix<double> a = randomMatrix(n, n * 2 / 3 + 1, gen);
        Vector<double> s;
        Matrix<double> v;
        const bool vectors = job % kKinds == 4;
        const Matrix<double> u = a.computeSVD(s, v, 30, vectors);
        append(r, s);
        // Without vectors only the singular values are compared; u and v are left out of the
        // result.
        if (vectors) {
            append(r, u);
            append(r, v);
        }
        break;
    }
    }
    return r;
}

// Counts the entries of /proc/self/task, one per live thread, skipping "." and "..". Returns 0 if
// the directory cannot be opened.
int threadCount()
{
    int count = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) count += e->d_name[0] != '.';
        closedir(d);
    }
    return count;
}

TEST(KernelThreads, EightThreadsComputeWhatOneThreadComputes)
{
    // 384 jobs: each of the 48 pairs of kind and size comes up 8 times, each time with another
    // seed.
    const int threads = 8, jobs = 8 * kKinds * 8;
    std::vector<Result> alone(jobs);
    for (int j = 0; j < jobs; ++j) alone[j] = runJob(j);

    // Many rounds of the small products, where a shared buffer is hit most often.
    for (int round = 0; round < 3; ++round) {
        std::vector<Result> together(jobs);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([t, round, &together] {
                // Each thread takes one residue class modulo 8, so no two write the same slot of
                // together and no lock is needed. The round shifts the classes: thread 0 runs jobs
                // 0, 8, 16 in round 0 and 1, 9, 17 in round 1.
                for (int j = (t + round) % threads; j < jobs; j += threads) together[j] = runJob(j);
            });
        for (std::thread& t : pool) t.join();
        int wrong = 0;
        for (int j = 0; j < jobs; ++j) {
            // Two empty results would compare equal, so an empty reference must not pass.
            ASSERT_FALSE(alone[j].empty());
            // wrong goes up only when the bits differ, and it counts them all; just the first five
            // per round are printed.
            if (!sameBits(alone[j], together[j]) && ++wrong <= 5)
                ADD_FAILURE() << "round " << round << ": " << kKindNames[j % kKinds] << " of order " << jobSize(j)
                              << " (job " << j << ") differs from the same call run alone";
        }
        EXPECT_EQ(wrong, 0) << "expected every concurrent result to equal the single-threaded one";
    }
}

TEST(KernelThreads, SmallProductsOnEightThreads)
{
    // 1600 products of 20 x 20 matrices, 200 per thread.
    const int threads = 8, per = 200, n = 20;
    // Operands and reference products are complete before a thread starts. From then on these
    // vectors are only read, so no push_back can move elements under a reader.
    std::vector<Matrix<double>> a, b;
    std::vector<Result> alone;
    std::mt19937 gen(7);
    for (int k = 0; k < threads * per; ++k) {
        a.push_back(randomMatrix(n, n, gen));
        b.push_back(randomMatrix(n, n, gen));
        Result r;
        append(r, Matrix<double>(a.back() * b.back()));
        alone.push_back(r);
    }
    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Thread 3, for example, takes products 600 to 799.
            for (int k = t * per; k < (t + 1) * per; ++k) {
                Result r;
                append(r, Matrix<double>(a[k] * b[k]));
                wrong[t] += !sameBits(r, alone[k]);
            }
        });
    for (std::thread& t : pool) t.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t << ": products differing from the serial ones";
}

// A 2-D convection-diffusion operator on a side x side grid: large enough
// for the sparse LU's multifrontal method, which runs on the system BLAS.
SparseMatrix<double> gridOperator(int side, double wind)
{
    const int n = side * side;
    std::vector<int> rows, cols;
    std::vector<double> values;
    for (int i = 0; i < n; ++i) {
        const int x = i % side, y = i / side;
        auto add = [&](int j, double v) {
            rows.push_back(i);
            cols.push_back(j);
            values.push_back(v);
        };
        add(i, 4.0 + 1e-3 * (i % 7));
        // The border tests keep a point from being coupled across the edge. With side 40, point 40
        // has x = 0, and point 39 is the far end of the previous grid row, not its neighbour.
        if (x > 0) add(i - 1, -1.0 - wind);
        if (x + 1 < side) add(i + 1, -1.0 + wind);
        if (y > 0) add(i - side, -1.0);
        // -0.8 here against -1.0 for i - side keeps the matrix unsymmetric even when wind is 0.
        if (y + 1 < side) add(i + side, -0.8);
    }
    return SparseMatrix<double>::fromTriplets(n, n, static_cast<int>(values.size()), rows.data(), cols.data(),
                                              values.data());
}

Result sparseJob(int job)
{
    // Sides run from 40 to 70, so orders from 1600 to 4900. Side and wind together repeat after 20
    // jobs: job 20 solves the same system as job 0.
    const int side = 40 + 10 * (job % 4);
    GaussianSolver solver(gridOperator(side, 0.05 * (job % 5)));
    solver.initialize();
    solver.factorize();
    Vector<double> b(side * side);
    for (int i = 0; i < b.getSize(); ++i) b[i] = 1.0 + (i % 11);
    Result r;
    append(r, Vector<double>(solver.solve(b)));
    return r;
}

TEST(KernelThreads, SparseSolvesOnEightThreads)
{
    const int threads = 8, jobs = 24;
    std::vector<Result> alone(jobs), together(jobs);
    for (int j = 0; j < jobs; ++j) alone[j] = sparseJob(j);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t, &together] {
            // As 8 is a multiple of 4, a thread keeps one grid side for its three jobs: thread 3
            // runs jobs 3, 11 and 19, all with side 70.
            for (int j = t; j < jobs; j += threads) together[j] = sparseJob(j);
        });
    for (std::thread& t : pool) t.join();
    for (int j = 0; j < jobs; ++j)
        EXPECT_TRUE(sameBits(alone[j], together[j])) << "sparse solve " << j << " of order "
                                                     << (40 + 10 * (j % 4)) * (40 + 10 * (j % 4))
                                                     << " differs from the same solve run alone";
}

TEST(KernelThreads, TheLibraryStartsNoThread)
{
    const int before = threadCount();
    // If the directory could not be read, both counts would be 0 and the final comparison would
    // pass without testing anything.
    ASSERT_GT(before, 0) << "expected /proc/self/task to list the running thread";
    // 96 jobs, so every kind at every size twice, all on the calling thread.
    for (int j = 0; j < 2 * kKinds * 8; ++j) runJob(j);

    const int n = 70 * 70;
    GaussianSolver solver(gridOperator(70, 0.1));
    solver.initialize();
    solver.factorize();
    Vector<double> b(n);
    b.fill(1.0);
    const Vector<double> x(solver.solve(b));
    ASSERT_EQ(x.getSize(), n);
    EXPECT_EQ(threadCount(), before) << "expected the library to start no thread";
}

} // namespace
