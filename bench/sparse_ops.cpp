// Sparse operations of the library against the CSparse routines of
// SuiteSparse on the same matrices, measured side by side. The large case is
// 100000 x 100000 with about 5 stored elements per row; dense <-> sparse
// runs on 2000 x 2000 against a plain conversion loop.
#include <benchmark/benchmark.h>

#include <cs.h>

#include <random>
#include <vector>

#include "containers/SparseMatrix.h"

using QoMathLA::Matrix;
using QoMathLA::SparseMatrix;
using QoMathLA::Vector;

namespace {

// Each operation is timed twice, once through the library and once through CSparse or a
// hand-written loop. Both sides read the same fixed operands, which are fetched before the timing
// loop, so building them is not measured.
constexpr int kLarge = 100000;
constexpr int kPerRow = 5;
constexpr int kDense = 2000;
constexpr double kDenseDensity = 0.01;

// Coordinate form held as parallel arrays: entry k is v[k] at row ri[k], column ci[k], so the
// three vectors must stay the same length.
struct Triplets {
    int rows, cols;
    std::vector<int> ri, ci;
    std::vector<double> v;
};

Triplets randomTriplets(int rows, int cols, int perRow, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> col(0, cols - 1);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    Triplets t{rows, cols, {}, {}, {}};
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < perRow; ++k) {
            t.ri.push_back(i);
            // Columns are drawn independently, so a row can repeat one; the 500000 triplets of the
            // large case can therefore give slightly fewer stored elements once duplicates are
            // summed.
            t.ci.push_back(col(gen));
            t.v.push_back(val(gen));
        }
    return t;
}

SparseMatrix<double> ours(const Triplets& t)
{
    return SparseMatrix<double>::fromTriplets(t.rows, t.cols, static_cast<int>(t.v.size()),
                                              t.ri.data(), t.ci.data(), t.v.data());
}

// The same matrix, compressed by column (duplicates summed).
cs* peer(const Triplets& t)
{
    // The last two arguments ask for value storage and triplet form. Capacity equals the entry
    // count, so cs_entry does not have to grow the arrays.
    cs* tr = cs_spalloc(t.rows, t.cols, static_cast<int>(t.v.size()), 1, 1);
    for (size_t k = 0; k < t.v.size(); ++k) cs_entry(tr, t.ri[k], t.ci[k], t.v[k]);
    cs* c = cs_compress(tr);
    cs_spfree(tr);
    // cs_compress keeps repeated positions as separate entries; they are merged here in place,
    // after the triplet form has been freed.
    cs_dupl(c);
    return c;
}

// Both representations of each operand come from the same triplets: a and ca from seed 1, b and cb
// from seed 2.
struct Operands {
    SparseMatrix<double> a, b;
    cs *ca, *cb;
    Vector<double> x;
    Operands()
    {
        const Triplets ta = randomTriplets(kLarge, kLarge, kPerRow, 1);
        const Triplets tb = randomTriplets(kLarge, kLarge, kPerRow, 2);
        a = ours(ta);
        b = ours(tb);
        ca = peer(ta);
        cb = peer(tb);
        x = Vector<double>(kLarge);
        for (int i = 0; i < kLarge; ++i) x[i] = 1.0 / (i + 1);
    }
};

const Operands& large()
{
    // Built on the first call and reused afterwards, so every caller gets the same operands and a
    // run limited to the dense benchmarks never pays for them.
    static const Operands o;
    return o;
}

void Multiply_Ours(benchmark::State& st)
{
    const Operands& o = large();
    for (auto _ : st) {
        // The product is created and destroyed inside the loop, so allocation and release count
        // towards the time, as they do with cs_spfree in the CSparse version.
        SparseMatrix<double> p = o.a * o.b;
        benchmark::DoNotOptimize(p.values.data);
    }
}
void Multiply_CSparse(benchmark::State& st)
{
    const Operands& o = large();
    for (auto _ : st) {
        cs* p = cs_multiply(o.ca, o.cb);
        benchmark::DoNotOptimize(p);
        cs_spfree(p);
    }
}
void Add_Ours(benchmark::State& st)
{
    const Operands& o = large();
    for (auto _ : st) {
        SparseMatrix<double> s = o.a + o.b;
        benchmark::DoNotOptimize(s.values.data);
    }
}
void Add_CSparse(benchmark::State& st)
{
    const Operands& o = large();
    for (auto _ : st) {
        // Computes 1.0 * ca + 1.0 * cb, the plain sum.
        cs* s = cs_add(o.ca, o.cb, 1.0, 1.0);
        benchmark::DoNotOptimize(s);
        cs_spfree(s);
    }
}
void Transpose_Ours(benchmark::State& st)
{
    const Operands& o = large();
    for (auto _ : st) {
        SparseMatrix<double> t = o.a.transpose();
        benchmark::DoNotOptimize(t.values.data);
    }
}
void Transpose_CSparse(benchmark::State& st)
{
    const Operands& o = large();
    for (auto _ : st) {
        // The 1 makes cs_transpose carry the values along; with 0 it would build only the pattern.
        cs* t = cs_transpose(o.ca, 1);
        benchmark::DoNotOptimize(t);
        cs_spfree(t);
    }
}
void TimesVector_Ours(benchmark::State& st)
{
    const Operands& o = large();
    for (auto _ : st) {
        Vector<double> y = o.a * o.x;
        benchmark::DoNotOptimize(y.getData());
    }
}
void TimesVector_CSparse(benchmark::State& st)
{
    const Operands& o = large();
    for (auto _ : st) {
        std::vector<double> y(kLarge, 0.0);  // gaxpy adds into y
        cs_gaxpy(o.ca, o.x.getData(), y.data());
        benchmark::DoNotOptimize(y.data());
    }
}

Matrix<double> denseOperand()
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Matrix<double> m(kDense, kDense);
    // The first draw decides whether an element is kept, and a second draw supplies its value only
    // then. About 1% of 4000000 elements, roughly 40000, end up nonzero.
    for (int j = 0; j < kDense; ++j)
        for (int i = 0; i < kDense; ++i) m(i, j) = u(gen) < kDenseDensity ? u(gen) : 0.0;
    return m;
}

const Matrix<double>& dense()
{
    static const Matrix<double> m = denseOperand();
    return m;
}

// Plain conversion to compressed columns: count, then fill.
cs* denseToColumns(const Matrix<double>& m)
{
    const int rows = m.getRows(), cols = m.getColumns();
    // Throws for a transposed matrix. The indexing below also takes the row count as the leading
    // dimension, so m must be a whole matrix, not a sub-matrix view.
    const double* a = m.getFortranData(true);
    int n = 0;
    for (long k = 0; k < static_cast<long>(rows) * cols; ++k) n += a[k] != 0.0;
    cs* c = cs_spalloc(rows, cols, n, 1, 0);
    int p = 0;
    for (int j = 0; j < cols; ++j) {
        // Column j occupies slots p[j] up to but excluding p[j + 1]. Columns with 2, 0 and 1
        // nonzeros give p = 0, 2, 2, 3.
        c->p[j] = p;
        for (int i = 0; i < rows; ++i) {
            const double x = a[static_cast<long>(j) * rows + i];
            if (x != 0.0) {
                c->i[p] = i;
                c->x[p++] = x;
            }
        }
    }
    // The closing entry marks the end of the last column, which readers find through p[j + 1].
    c->p[cols] = p;
    return c;
}

void DenseToSparse_Ours(benchmark::State& st)
{
    const Matrix<double>& m = dense();
    for (auto _ : st) {
        SparseMatrix<double> s(m);
        benchmark::DoNotOptimize(s.values.data);
    }
}
void DenseToSparse_Loop(benchmark::State& st)
{
    const Matrix<double>& m = dense();
    for (auto _ : st) {
        cs* c = denseToColumns(m);
        benchmark::DoNotOptimize(c);
        cs_spfree(c);
    }
}
void SparseToDense_Ours(benchmark::State& st)
{
    const SparseMatrix<double> s(dense());
    for (auto _ : st) {
        Matrix<double> m(s);
        benchmark::DoNotOptimize(m.getFortranData());
    }
}
void SparseToDense_Loop(benchmark::State& st)
{
    // Converted once outside the loop, so only the expansion back to dense is timed.
    cs* c = denseToColumns(dense());
    for (auto _ : st) {
        Matrix<double> m(kDense, kDense);
        // A new block of doubles starts uninitialised and the loop below writes only stored
        // elements, so the zeros have to be set first.
        m.fill(0.0);
        double* a = m.getFortranData(true);
        // Column j starts at j * kDense; a stored element at row 7 of column 3 lands in a[6007].
        for (int j = 0; j < kDense; ++j)
            for (int p = c->p[j]; p < c->p[j + 1]; ++p) a[static_cast<long>(j) * kDense + c->i[p]] = c->x[p];
        benchmark::DoNotOptimize(a);
    }
    cs_spfree(c);
}

} // namespace

BENCHMARK(Multiply_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Multiply_CSparse)->Unit(benchmark::kMillisecond);
BENCHMARK(Add_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Add_CSparse)->Unit(benchmark::kMillisecond);
BENCHMARK(Transpose_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Transpose_CSparse)->Unit(benchmark::kMillisecond);
BENCHMARK(TimesVector_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(TimesVector_CSparse)->Unit(benchmark::kMillisecond);
BENCHMARK(DenseToSparse_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(DenseToSparse_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(SparseToDense_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(SparseToDense_Loop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
